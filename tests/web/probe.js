// The browser test's own eyes on the page: what a player does to it, and
// what the page shows and tells a screen reader, read where a player's
// browser holds it. stoptest/webpage.py sends this file with each question
// that it asks (Page.ask); it is set up once a page, and only watches: it
// changes nothing that the game does.
'use strict';
window.stopTest ??= (() => {
    const shadow = () => document.getElementById('qt-shadow-container')?.shadowRoot;
    const canvas = () => shadow()?.querySelector('canvas');
    const screenReaderButton = () => shadow()?.querySelector('button.hidden-visually-read-by-screen-reader');

    // The instants of the player's presses, and of every change of each
    // reel's face as the page shows it, frame by frame, with what it showed:
    // nine points of the face, which no two pictures share, read beside the
    // same nine points of the legend's pictures.
    const seen = {presses: [], changes: [[], [], []], last: [], legend: [], watching: false, menus: 0};
    for (const type of ['pointerup', 'keyup'])
        document.addEventListener(type, e => seen.presses.push({type, t: performance.now()}), true);
    // Context menus that the page let open.
    addEventListener('contextmenu', e => {
        if (!e.defaultPrevented)
            seen.menus++;
    });

    // Faces and legend as rectangles of the window's client area; `width`
    // its width, against which the canvas is scaled.
    const watch = (faces, legend, width) => {
        // The points are copied onto a canvas of the test's own, read often,
        // and read from there: the page's canvas is read nowhere.
        const probe = document.createElement('canvas');
        probe.width = 9;
        probe.height = 4;
        const context = probe.getContext('2d', {willReadFrequently: true});
        const scale = canvas().width / width;
        const nine = ([x, y, w, h]) => {
            const points = [];
            for (const i of [1, 2, 3])
                for (const j of [1, 2, 3])
                    points.push([Math.floor((x + w * i / 4) * scale), Math.floor((y + h * j / 4) * scale)]);
            return points;
        };
        const facePoints = faces.map(nine);
        const legendPoints = legend.map(nine);
        const read = rows => {
            rows.forEach((points, k) =>
                points.forEach(([x, y], i) => context.drawImage(canvas(), x, y, 1, 1, i, k, 1, 1)));
            return rows.map((points, k) => Array.from(context.getImageData(0, k, 9, 1).data));
        };
        const frame = () => {
            requestAnimationFrame(frame);
            if (!seen.watching)
                return;
            const now = performance.now();
            if (!seen.legend.length)
                seen.legend = read(legendPoints);
            read(facePoints).forEach((points, k) => {
                const key = points.join();
                if (seen.last[k] !== undefined && key !== seen.last[k])
                    seen.changes[k].push([now, points]);
                seen.last[k] = key;
            });
        };
        requestAnimationFrame(frame);
    };

    return {
        watch,
        // The presses so far, of one kind: their instants.
        presses: type => seen.presses.filter(p => p.type === type).map(p => p.t),
        // Forgets the presses and changes seen so far, and watches the faces.
        forget: () => {
            Object.assign(seen, {presses: [], changes: [[], [], []], last: [], legend: [], watching: true});
        },
        // Each face's changes since, with the legend's points: the faces are
        // watched no longer.
        changes: () => {
            seen.watching = false;
            return [seen.changes, seen.legend];
        },

        // What the page holds, for a window that was not drawn.
        describe: () => {
            const drawn = canvas();
            let dark = null;
            if (drawn && drawn.width && drawn.height) {
                const copy = document.createElement('canvas');
                copy.width = drawn.width;
                copy.height = drawn.height;
                const context = copy.getContext('2d');
                context.drawImage(drawn, 0, 0);
                const data = context.getImageData(0, 0, copy.width, copy.height).data;
                dark = 0;
                for (let i = 0; i < data.length; i += 4)
                    dark += data[i] < 100 && data[i + 3] > 0;
            }
            const game = document.getElementById('game');
            return {
                url: location.href, visibility: document.visibilityState, focus: document.hasFocus(),
                viewport: [innerWidth, innerHeight, devicePixelRatio],
                game: game && game.style.cssText,
                gameHidden: game && game.hidden,
                canvas: drawn && [drawn.width, drawn.height, drawn.style.cssText],
                darkPixelsInCanvas: dark,
                message: document.getElementById('message')?.textContent,
                since: Math.round(performance.now()),
                loaded: performance.getEntriesByType('resource').map(
                    e => [e.name.replace(/^.*\//, ''), Math.round(e.responseEnd)]),
            };
        },

        // Whether the game's window is on the page, shown, with a size.
        shown: () => {
            const game = document.getElementById('game');
            return Boolean(game && !game.hidden && game.offsetWidth > 0);
        },
        ended: () => document.getElementById('window').hidden,
        // The page while the game loads: whether the game is live, where its
        // still picture lies (CSS pixels of the viewport), how far the
        // progress bar has got, what the page says, and whether it draws the
        // eye to it.
        loading: () => {
            const rect = e => {
                const r = e.getBoundingClientRect();
                return [r.left, r.top, r.width, r.height];
            };
            const still = document.getElementById('still');
            const progress = document.getElementById('progress');
            const status = document.getElementById('status');
            return {
                live: !document.getElementById('game').hidden,
                still: still.hidden ? null : rect(still),
                progress: progress.hasAttribute('value') ? [progress.value, progress.max] : null,
                progressShown: !progress.hidden && !status.hidden,
                message: document.getElementById('message').textContent,
                asked: status.classList.contains('asked'),
            };
        },
        // Whether the progress bar takes any room on the page.
        progressDrawn: () => document.getElementById('progress').getClientRects().length > 0,
        // The notice shown while the game loads, once the window is there.
        noticeGone: () => document.getElementById('status').hidden,
        icon: () => document.querySelector('link[rel=icon]')?.href ?? null,
        message: () => document.getElementById('message').textContent,
        // The button that the page offers once the game has ended.
        again: () => document.querySelector('#status button')?.textContent ?? null,
        // The line of choices beside the window: where it lies (CSS pixels
        // of the viewport), or null where it is not shown; what it says the
        // page did not take of its address; and its links, each with its
        // words and where it leads within the page's folder.
        choices: () => {
            const line = document.getElementById('choices');
            const note = document.getElementById('note');
            const r = line.getBoundingClientRect();
            const folder = new URL('./', location.href).href;
            return {
                rect: line.hidden ? null : [r.left, r.top, r.width, r.height],
                note: note.hidden ? null : note.textContent,
                links: [...line.querySelectorAll('a')].map(a => [a.textContent, a.href.slice(folder.length)]),
                language: document.documentElement.lang,
            };
        },
        // What the page offers once the game has gone from it: a button's
        // words, or a link's and where it leads within the page's folder.
        onward: () => {
            const onward = document.querySelector('#status button, #status a');
            const folder = new URL('./', location.href).href;
            return onward && [onward.textContent, onward.href ? onward.href.slice(folder.length) : null];
        },
        // How far the page scrolls, across and down.
        scroll: () => {
            const e = document.scrollingElement;
            return [e.scrollWidth - e.clientWidth, e.scrollHeight - e.clientHeight];
        },
        // Counts the context menus that open from now on.
        countMenus: () => {
            seen.menus = 0;
        },
        // What is selected, and how many context menus opened.
        held: () => [String(getSelection()), seen.menus],

        // What the page keeps in the browser.
        stored: async () => ({
            cookies: document.cookie,
            local: localStorage.length,
            session: sessionStorage.length,
            databases: (await indexedDB.databases()).length,
            caches: await caches.keys(),
        }),
        // The page as an app: its web app manifest as the server sends it,
        // each icon that the manifest names and iOS's own, as drawn (their
        // size, and whether every corner is opaque), its shortcuts, and the
        // page's colours.
        app: async () => {
            const hex = colour => {
                const [r, g, b] = colour.match(/\d+/g).map(Number);
                return '#' + [r, g, b].map(v => v.toString(16).padStart(2, '0')).join('');
            };
            const drawn = async url => {
                const image = new Image();
                image.src = url;
                await image.decode();
                const copy = document.createElement('canvas');
                copy.width = image.naturalWidth;
                copy.height = image.naturalHeight;
                const context = copy.getContext('2d', {willReadFrequently: true});
                context.drawImage(image, 0, 0);
                const corners = [[0, 0], [copy.width - 1, 0], [0, copy.height - 1], [copy.width - 1, copy.height - 1]];
                return {
                    size: [image.naturalWidth, image.naturalHeight],
                    opaque: corners.every(([x, y]) => context.getImageData(x, y, 1, 1).data[3] === 255),
                };
            };
            const link = document.querySelector('link[rel=manifest]');
            const response = await fetch(link.href);
            const manifest = await response.json();
            const icons = [];
            for (const icon of manifest.icons)
                icons.push({...icon, drawn: await drawn(new URL(icon.src, link.href).href)});
            // The shortcuts that a home screen offers on the app's icon:
            // where each leads within the game's folder, and its icons.
            const shortcuts = [];
            const folder = new URL('./', location.href).href;
            for (const shortcut of manifest.shortcuts ?? []) {
                const drawnIcons = [];
                for (const icon of shortcut.icons ?? [])
                    drawnIcons.push({...icon, drawn: await drawn(new URL(icon.src, link.href).href)});
                shortcuts.push({...shortcut, url: new URL(shortcut.url, link.href).href.slice(folder.length),
                                icons: drawnIcons});
            }
            return {
                url: link.href, status: response.status, type: response.headers.get('content-type'),
                manifest, icons, shortcuts,
                startUrl: new URL(manifest.start_url, link.href).href,
                scope: new URL(manifest.scope, link.href).href,
                folder: new URL('./', location.href).href,
                theme: document.querySelector('meta[name=theme-color]')?.content,
                page: hex(getComputedStyle(document.body).backgroundColor),
                touchIcon: await drawn(document.querySelector('link[rel=apple-touch-icon]').href),
            };
        },

        // The build that the page belongs to: the version that it names its
        // files with.
        version: () => new URL(document.querySelector('script[src^="stop.js"]').src).searchParams.get('v'),
        // The builds that the browser keeps for offline play: the service
        // worker that keeps them, whether it controls this page, and each of
        // the page's caches, by name, with those of `files` (addresses within
        // the page's folder) that it holds. Null where the browser has no
        // service workers. A cache is looked into by name, never opened: to
        // open one that the worker has deleted a moment before would make it
        // anew, empty.
        kept: async (files = []) => {
            if (!('serviceWorker' in navigator))
                return null;
            const registration = await navigator.serviceWorker.getRegistration();
            const worker = kind => registration?.[kind]?.scriptURL ?? null;
            const folder = new URL('./', location.href).href;
            const caches_ = {};
            for (const name of typeof caches === 'object' ? await caches.keys() : []) {
                const held = [];
                for (const file of files) {
                    if (await caches.match(new URL(file, folder).href, {cacheName: name}))
                        held.push(file);
                }
                caches_[name] = held;
            }
            return {
                active: worker('active'), waiting: worker('waiting'), installing: worker('installing'),
                controlled: Boolean(navigator.serviceWorker.controller), caches: caches_, folder,
            };
        },

        // Deletes the page's caches, as a browser short of space may.
        clearCaches: async () => {
            for (const name of await caches.keys())
                await caches.delete(name);
        },

        // Every address that the page loaded from, its own too.
        fetched: () => performance.getEntriesByType('resource').map(e => e.name).concat([location.href]),

        // The toolkit's button that turns the game's accessibility on: its
        // name, pressed if asked.
        screenReaderButton: press => {
            const button = screenReaderButton();
            if (!button)
                return null;
            const name = button.textContent;
            if (press)
                button.click();
            return name;
        },
        // The window's texts that a screen reader reads as text (not
        // the buttons' names), each as it reads it.
        readTexts: () => [...shadow().querySelectorAll(':not(button):not([role=button]):not(canvas):not(style)')]
            .filter(e => !e.children.length && (e.textContent.trim() || e.value))
            .map(e => e.getAttribute('aria-label') || e.value || e.textContent.trim()),
        // The names of the buttons that a screen reader finds.
        buttonNames: () => [...shadow().querySelectorAll('button, [role=button]')]
            .map(b => b.getAttribute('aria-label') || b.title || b.textContent.trim()),
        // The live region of the verdict, once it holds one.
        liveRegion: () => {
            const region = shadow().querySelector('[role=status]');
            return region && region.textContent ? {
                text: region.textContent, name: region.getAttribute('aria-label'),
                live: region.getAttribute('aria-live'), atomic: region.getAttribute('aria-atomic'),
            } : null;
        },
        // Each reel's picture, as its description tells it.
        faceDescriptions: () => [1, 2, 3].map(reel => [...shadow().querySelectorAll('[aria-description]')]
            .filter(e => e.textContent === 'リール ' + reel).map(e => e.getAttribute('aria-description'))[0]),
    };
})();
