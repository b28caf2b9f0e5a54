// Loaded before anything else on a page that the benchmark measures: notes
// when the window's first frame is on the canvas (window.firstFrameMs, from
// the page's navigation), and what the wait for it was made of
// (window.programMs): when the still picture of the window was on the
// screen, when the program was asked for and had all arrived, when it was
// compiled, and when it was started.
'use strict';
(() => {
    const marks = window.programMs = {};
    // The still picture of the window, once it is on the screen: the
    // largest contentful paint's entry for it, or its element's own timing,
    // which Chromium gives where the still picture is not the largest paint
    // (a page taken from the service worker's store, whose picture the
    // browser had decoded already), marked on it before it is painted.
    const noteStill = list => {
        for (const entry of list.getEntries()) {
            if (entry.element && entry.element.id === 'still' && marks.still === undefined)
                marks.still = entry.renderTime || entry.startTime;
        }
    };
    for (const type of ['largest-contentful-paint', 'element']) {
        if (PerformanceObserver.supportedEntryTypes.includes(type))
            new PerformanceObserver(noteStill).observe({type, buffered: true});
    }
    new MutationObserver((changes, observer) => {
        const still = document.getElementById('still');
        if (still) {
            still.setAttribute('elementtiming', 'still');
            observer.disconnect();
        }
    }).observe(document, {childList: true, subtree: true});
    const compileStreaming = WebAssembly.compileStreaming;
    WebAssembly.compileStreaming = (...args) => compileStreaming.apply(WebAssembly, args).then(module => {
        marks.compiled = performance.now();
        return module;
    });
    const instantiate = WebAssembly.instantiate;
    WebAssembly.instantiate = (...args) => instantiate.apply(WebAssembly, args).then(result => {
        marks.started = performance.now();
        return result;
    });
    const drawn = () => {
        const root = document.querySelector('#game div')?.shadowRoot;
        const canvas = root?.querySelector('canvas');
        if (canvas && canvas.width > 0) {
            const pixel = canvas.getContext('2d').getImageData(canvas.width / 2, canvas.height / 2, 1, 1).data;
            if (pixel[3] > 0) {
                const program = performance.getEntriesByType('resource')
                    .find(entry => new URL(entry.name).pathname.endsWith('/stop-game.wasm'));
                if (program) {
                    marks.requested = program.startTime;
                    marks.arrived = program.responseEnd;
                }
                window.firstFrameMs = performance.now();
                return;
            }
        }
        requestAnimationFrame(drawn);
    };
    requestAnimationFrame(drawn);
})();
