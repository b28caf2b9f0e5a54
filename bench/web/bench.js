// bench.html?program=NAME&entry=FUNCTION[&arg=VALUE...]: loads NAME.js and
// runs it through its entry function in the page's box, the size of the
// game's window, with the arguments given. What the program prints goes to
// the console, where the benchmark reads it.
'use strict';
(() => {
    const params = new URLSearchParams(location.search);
    const game = document.getElementById('game');
    game.style.width = `${game.dataset.width}px`;
    game.style.height = `${game.dataset.height}px`;
    const loadScript = src => new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = src;
        script.onload = resolve;
        script.onerror = reject;
        document.body.appendChild(script);
    });
    (async () => {
        await loadScript(params.get('program') + '.js');
        await loadScript('qtloader.js');
        await qtLoad({
            arguments: params.getAll('arg'),
            qt: {
                containerElements: [game],
                entryFunction: window[params.get('entry') || 'createBenchProgram'],
                onExit: exit => { window.exitCode = exit.code; },
            },
        });
    })();
})();
