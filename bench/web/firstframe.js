// Loaded before anything else on a page that the benchmark measures: notes
// when the window's first frame is on the canvas (window.firstFrameMs, from
// the page's navigation).
'use strict';
(() => {
    const drawn = () => {
        const root = document.querySelector('#game div')?.shadowRoot;
        const canvas = root?.querySelector('canvas');
        if (canvas && canvas.width > 0) {
            const pixel = canvas.getContext('2d').getImageData(canvas.width / 2, canvas.height / 2, 1, 1).data;
            if (pixel[3] > 0) {
                window.firstFrameMs = performance.now();
                return;
            }
        }
        requestAnimationFrame(drawn);
    };
    requestAnimationFrame(drawn);
})();
