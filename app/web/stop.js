// Loads the game into its box on the page, says so while it downloads, and
// takes over when the game ends (QUIT) or cannot start.
'use strict';

(() => {
    const game = document.getElementById('game');
    const status = document.getElementById('status');
    const message = document.getElementById('message');

    let ended = false;
    // The first word on the game's end stands: a crash is reported both as
    // the program's end and as the loader's error.
    const say = (text, withPlayAgain) => {
        if (ended)
            return;
        ended = withPlayAgain;
        game.hidden = true;
        status.hidden = false;
        message.textContent = text;
        if (withPlayAgain) {
            const again = document.createElement('button');
            again.type = 'button';
            again.textContent = 'Play again';
            again.addEventListener('click', () => window.location.reload());
            status.appendChild(again);
            again.focus();
        }
    };

    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
        say('STOP needs a browser that runs WebAssembly, and this one does not.', false);
        return;
    }

    const start = async () => {
        try {
            await qtLoad({
                qt: {
                    containerElements: [game],
                    entryFunction: window.createStopGame,
                    onLoaded: () => {
                        status.hidden = true;
                        game.hidden = false;
                    },
                    onExit: exit => {
                        if (exit.crashed)
                            say('The game stopped with an error: ' + (exit.text || 'unknown') + '.', true);
                        else
                            say('The game has ended.', true);
                    },
                },
            });
        } catch (error) {
            say('The game could not start: ' + error.message, true);
        }
    };
    start();
})();
