// Loads the game into its box on the page, fits the box to the screen, speaks
// the player's language and shows how far the download has got while the
// game downloads (over a still picture of the window, which the page shows
// from its first paint), starts it with the choices that the page's address
// asks for (a slower game, play with one switch) and offers them in a line
// beside the window, and takes over when the game ends (QUIT) or cannot
// start. It runs before the toolkit's scripts (all three are deferred, in
// order), so that the program's download, and its compilation as it
// arrives, begin at once.
'use strict';

(() => {
    // The build's version, with which the page names the files it loads, so
    // that a browser may keep them (nginx.conf).
    const version = new URL(document.currentScript.src).searchParams.get('v');
    const box = document.getElementById('window');
    const still = document.getElementById('still');
    const game = document.getElementById('game');
    const status = document.getElementById('status');
    const message = document.getElementById('message');
    const progress = document.getElementById('progress');
    const choicesLine = document.getElementById('choices');
    const note = document.getElementById('note');
    const links = document.getElementById('links');

    // The page's own few sentences, in Japanese where the browser prefers
    // Japanese. The game's own texts are the game's.
    const preferred = (navigator.languages && navigator.languages[0]) || navigator.language || '';
    const japanese = /^ja(-|$)/i.test(preferred);
    const text = japanese ? {
        loading: 'STOP を読み込んでいます…',
        notYet: 'STOP はまだ読み込み中です。読み込めたらすぐに遊べます。',
        noWebAssembly: 'STOP で遊ぶには WebAssembly の動くブラウザーが要りますが、このブラウザーでは動きません。',
        ended: 'ゲームは終わりました。',
        crashed: detail => `ゲームがエラーで止まりました（${detail}）。`,
        failed: detail => `ゲームを始められませんでした（${detail}）。`,
        playAgain: 'もう一度遊ぶ',
        screenReader: 'スクリーンリーダーを有効にする',
        choices: '遊び方',
        slower: 'ゆっくり遊ぶ',
        oneSwitch: 'スイッチひとつで遊ぶ',
        normal: 'ふつうに遊ぶ',
        notASpeed: value => `speed=${value} はゲームの速さではありません（0.25 から 1 まで）`,
        notASwitch: value => `switch=${value} は遊び方ではありません（switch=1 でスイッチひとつで遊べます）`,
        notOnce: name => `${name} が二度以上あります（一度だけ書いてください）`,
    } : {
        loading: 'Loading STOP…',
        notYet: 'STOP is still loading: it plays as soon as it is here.',
        noWebAssembly: 'STOP needs a browser that runs WebAssembly, and this one does not.',
        ended: 'The game has ended.',
        crashed: detail => `The game stopped with an error: ${detail}.`,
        failed: detail => `The game could not start: ${detail}`,
        playAgain: 'Play again',
        screenReader: null, // the toolkit's own words
        choices: 'Ways to play',
        slower: 'A slower game',
        oneSwitch: 'Play with one switch',
        normal: 'The normal game',
        notASpeed: value => `speed=${value} is not a game speed: from 0.25 to 1`,
        notASwitch: value => `switch=${value} is not a way to play: switch=1 plays with one switch`,
        notOnce: name => `${name} is given more than once: the game takes it once`,
    };
    document.documentElement.lang = japanese ? 'ja' : 'en';
    message.textContent = text.loading;

    // What the page's address asks of the game (?speed=0.5, ?switch=1, or
    // both), as the program's own options. The address is anyone's to write
    // in a link, so nothing of it reaches the program as written: a speed
    // only as a plain decimal number, written anew from its value (the
    // program holds it to its range, and refuses it outside), and the
    // switch only as switch=1. What the page does not take it says beside
    // the window, and the game plays without it. Other names in an address
    // are another's (a site's own, a shared link's) and left alone.
    const plainDecimal = /^(\d{1,3}(\.\d{1,6})?|\.\d{1,6})$/;
    const CHOICES = [
        {name: 'speed', slower: '0.5', notTaken: text.notASpeed,
         taken: written => (plainDecimal.test(written) ? String(Number(written)) : null),
         option: value => `--speed=${value}`},
        {name: 'switch', on: '1', notTaken: text.notASwitch,
         taken: written => (written === '1' ? written : null),
         option: () => '--switch'},
    ];
    // A value as the page shows it back: short, and only ever as text.
    const quoted = written => (written.length > 16 ? `${written.slice(0, 16)}…` : written);
    const asked = new URLSearchParams(window.location.search);
    const inForce = {};
    const programArguments = [];
    const notTaken = [];
    for (const choice of CHOICES) {
        const written = asked.getAll(choice.name);
        const value = written.length === 1 ? choice.taken(written[0]) : null;
        if (value !== null) {
            inForce[choice.name] = value;
            programArguments.push(choice.option(value));
        } else if (written.length) {
            notTaken.push(written.length === 1 ? choice.notTaken(quoted(written[0])) : text.notOnce(choice.name));
        }
    }
    // The page's own address with `choices` (by name) and nothing else.
    const addressWith = choices => {
        const query = new URLSearchParams();
        for (const {name} of CHOICES) {
            if (choices[name] !== undefined)
                query.set(name, choices[name]);
        }
        const written = query.toString();
        return window.location.pathname + (written ? `?${written}` : '');
    };

    // The line beside the window: what the address asked that the page did
    // not take, and links to the choices, for a player who knows neither:
    // each one not in force added to those that are, and once one is, the
    // normal game.
    const linkTo = (words, address) => {
        const link = document.createElement('a');
        link.href = address;
        link.textContent = words;
        return link;
    };
    const offered = [];
    if (Object.keys(inForce).length)
        offered.push(linkTo(text.normal, addressWith({})));
    if (inForce.speed === undefined)
        offered.push(linkTo(text.slower, addressWith({...inForce, speed: CHOICES[0].slower})));
    if (inForce.switch === undefined)
        offered.push(linkTo(text.oneSwitch, addressWith({...inForce, switch: CHOICES[1].on})));
    offered.forEach((link, i) => {
        if (i) {
            const between = document.createElement('span');
            between.className = 'between';
            between.setAttribute('aria-hidden', 'true');
            between.textContent = ' · ';
            links.appendChild(between);
        }
        links.appendChild(link);
    });
    choicesLine.setAttribute('aria-label', text.choices);
    note.textContent = notTaken.join('; ');
    note.hidden = !notTaken.length;

    let ended = false;
    // The first word on the game's end stands: a crash is reported both as
    // the program's end and as the loader's error. `onward`, what the page
    // offers from there, takes the focus.
    const say = (sentence, onward, language) => {
        if (ended)
            return;
        ended = Boolean(onward);
        box.hidden = true;
        choicesLine.hidden = true;
        progress.hidden = true;
        document.body.classList.remove('loading');
        status.hidden = false;
        message.textContent = sentence;
        if (language)
            message.lang = language;
        if (onward) {
            status.appendChild(onward);
            onward.focus();
        }
    };
    const playAgain = () => {
        const again = document.createElement('button');
        again.type = 'button';
        again.textContent = text.playAgain;
        again.addEventListener('click', () => window.location.reload());
        return again;
    };

    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
        say(text.noWebAssembly, null);
        return;
    }

    // A fault of the program's own (a trap: memory out of bounds, code that
    // cannot be reached) ends it in whichever of its callbacks the browser
    // was running, and the browser tells the page alone: the loader never
    // hears of it, and the window would stand still with no word of why.
    window.addEventListener('error', event => {
        if (event.error instanceof WebAssembly.RuntimeError)
            say(text.crashed(event.error.message), playAgain());
    });

    // The program, fetched once and compiled while it downloads, for the
    // toolkit's loader to start. (A preload in the page would start it a
    // round trip sooner, but WebKit never hands a preload to a script's
    // fetch: it downloaded the program twice.) A server that does not send it
    // as application/wasm leaves it to be compiled once it has all arrived,
    // and is told so in the console. A failure here is the loader's to
    // report, as the game's failure to start.
    //
    // Its bytes are counted as they arrive, against the program's size,
    // which the build wrote on the box: what the progress bar shows.
    const programBytes = Number(game.dataset.programBytes);
    const counted = response => {
        if (!response.body || !programBytes)
            return response;
        const reader = response.body.getReader();
        let received = 0;
        const stream = new ReadableStream({
            async pull(controller) {
                const {done, value} = await reader.read();
                if (done) {
                    controller.close();
                    return;
                }
                received += value.byteLength;
                progress.max = programBytes;
                progress.value = Math.min(received, programBytes);
                controller.enqueue(value);
            },
            cancel: reason => reader.cancel(reason),
        });
        return new Response(stream, {status: response.status, statusText: response.statusText,
                                     headers: response.headers});
    };
    const program = fetch(`stop-game.wasm${version ? `?v=${version}` : ''}`, {credentials: 'same-origin'})
        .then(response => {
            if (!response.ok)
                throw new Error(`stop-game.wasm: ${response.status} ${response.statusText}`);
            response = counted(response);
            const type = (response.headers.get('Content-Type') || '').split(';')[0].trim();
            if (typeof WebAssembly.compileStreaming === 'function' && type === 'application/wasm')
                return WebAssembly.compileStreaming(response);
            if (type !== 'application/wasm')
                console.warn(`stop-game.wasm came as ${type || 'no type'}, not application/wasm: ` +
                    'it is compiled once it has all arrived');
            return response.arrayBuffer().then(bytes => WebAssembly.compile(bytes));
        });
    program.catch(() => {});

    // The window's client area in CSS pixels, as designed (the build writes it
    // on the box), and the dots per inch at which the toolkit draws a CSS
    // pixel as one of its own.
    const WIDTH = Number(game.dataset.width);
    const HEIGHT = Number(game.dataset.height);
    const DPI = 96;

    // Where the viewport holds the whole window, it is shown at its designed
    // size; where it does not, at the largest scale at which it fits, whole.
    // The toolkit draws it at that scale itself, at the screen's own pixel
    // density (the box's dots per inch tell it the scale), and keeps the
    // window WIDTH x HEIGHT of its own pixels: the box is a whole number of CSS
    // pixels each way, and the scale one at which both round back to those.
    const fit = (room) => {
        for (let width = Math.floor(WIDTH * room); width > 0; --width) {
            const scale = width / WIDTH;
            const height = Math.round(HEIGHT * scale);
            if (Math.abs(height / scale - HEIGHT) < 0.5)
                return {scale, width, height};
        }
        return {scale: 1, width: WIDTH, height: HEIGHT};
    };

    // The line of choices lies under the window where the viewport has room
    // for it there, or else beside it, each link a line of its own, as on a
    // phone turned sideways; where it has room for neither, as in a browser
    // window smaller than the game's, it is not shown: the window keeps all
    // of its box, as large as it fits, and the line never covers it.
    // In CSS pixels: the room between the window and the line, and the
    // narrowest room beside the window that holds a link a line, at the
    // line's size of type (stop.css).
    const GAP = 8;
    const BESIDE_AT_LEAST = 112;
    const placeChoices = (left, top, width, height, viewWidth, viewHeight) => {
        if (box.hidden)
            return;
        const line = choicesLine.style;
        choicesLine.hidden = false;
        choicesLine.classList.remove('beside');
        Object.assign(line, {left: '0px', top: '0px', width: `${viewWidth}px`});
        const below = viewHeight - (top + height) - GAP;
        if (choicesLine.offsetHeight <= below) {
            line.top = `${top + height + GAP}px`;
            return;
        }
        const room = viewWidth - (left + width) - 2 * GAP;
        if (room >= BESIDE_AT_LEAST) {
            choicesLine.classList.add('beside');
            line.width = `${room}px`;
            const tall = choicesLine.offsetHeight;
            if (tall <= viewHeight) {
                line.left = `${left + width + GAP}px`;
                line.top = `${Math.max(0, Math.floor(top + (height - tall) / 2))}px`;
                return;
            }
        }
        choicesLine.hidden = true;
    };

    let instance = null;
    let shown = null;
    // The box lies in the middle of the viewport, on whole pixels: a canvas
    // that straddles them is blurred by the browser. The toolkit learns the
    // new scale before it measures the new box, so that the window, which
    // fills the box, keeps its size in its own pixels; this handler runs
    // before the toolkit's own, as it was added first. Once the game is
    // live, the still picture under it would show the window as it opened
    // wherever a new size leaves the canvas a moment undrawn: it goes.
    const refit = () => {
        const viewWidth = document.documentElement.clientWidth;
        const viewHeight = document.documentElement.clientHeight;
        const now = fit(Math.min(1, viewWidth / WIDTH, viewHeight / HEIGHT));
        box.classList.add('fitted');
        box.style.left = `${Math.floor((viewWidth - now.width) / 2)}px`;
        box.style.top = `${Math.floor((viewHeight - now.height) / 2)}px`;
        placeChoices(Math.floor((viewWidth - now.width) / 2), Math.floor((viewHeight - now.height) / 2),
                     now.width, now.height, viewWidth, viewHeight);
        if (shown && now.width === shown.width && now.height === shown.height)
            return;
        shown = now;
        box.style.width = `${now.width}px`;
        box.style.height = `${now.height}px`;
        if (instance && !ended) {
            still.hidden = true;
            instance.qtFontDpi = DPI * now.scale;
            instance.qtUpdateDpi();
        }
    };
    refit();
    window.addEventListener('resize', refit);

    // A press on the picture before the game is live presses nothing: the
    // page says why.
    let live = false;
    box.addEventListener('pointerdown', () => {
        if (live)
            return;
        message.textContent = text.notYet;
        status.classList.remove('asked');
        void status.offsetWidth; // so that the animation starts again
        status.classList.add('asked');
    });

    // The toolkit offers a screen reader a button that turns the game's
    // accessibility on, named in English; in Japanese it is named anew.
    const nameScreenReaderButtons = root => {
        for (const button of root.querySelectorAll('button.hidden-visually-read-by-screen-reader')) {
            if (button.textContent !== text.screenReader)
                button.textContent = text.screenReader;
        }
    };
    if (text.screenReader) {
        const watched = new WeakSet();
        new MutationObserver(() => {
            for (const host of game.querySelectorAll('*')) {
                if (!host.shadowRoot || watched.has(host.shadowRoot))
                    continue;
                watched.add(host.shadowRoot);
                new MutationObserver(() => nameScreenReaderButtons(host.shadowRoot))
                    .observe(host.shadowRoot, {childList: true, subtree: true});
                nameScreenReaderButtons(host.shadowRoot);
            }
        }).observe(game, {childList: true, subtree: true});
    }

    // Once the game is live, the browser is asked to keep this build for a
    // start with no network (service-worker.js): asked any sooner, it would
    // fetch the build's files while the page still downloads them. Where it
    // cannot keep them (no service workers, a private window, storage
    // refused), the game plays from the network, as on the first visit.
    const keepForOffline = () => {
        if (!('serviceWorker' in navigator))
            return;
        navigator.serviceWorker.register('service-worker.js', {scope: './'})
            .catch(error => console.info(`STOP is not kept for offline play: ${error.message}`));
    };

    // The program refuses a command line with one line on its standard
    // error, and this status (app/commandline.h): the page shows that line.
    const REFUSED = 2;
    let saidLast = '';

    const start = async () => {
        try {
            const loaded = await qtLoad({
                locateFile: file => (version ? `${file}?v=${version}` : file),
                // A copy: the runtime puts the program's name before them.
                arguments: [...programArguments],
                printErr: line => {
                    saidLast = line;
                    console.error(line);
                },
                qt: {
                    containerElements: [game],
                    entryFunction: window.createStopGame,
                    module: program,
                    fontDpi: DPI * shown.scale,
                    onLoaded: () => {
                        live = true;
                        status.hidden = true;
                        document.body.classList.remove('loading');
                        // The window's first frame is drawn over the still
                        // picture, which stays under it until the box changes.
                        game.hidden = false;
                        keepForOffline();
                    },
                    onExit: exit => {
                        if (exit.crashed)
                            say(text.crashed(exit.text || 'unknown'), playAgain());
                        else if (exit.code === REFUSED && saidLast)
                            say(saidLast, linkTo(text.normal, addressWith({})), 'en');
                        else
                            say(text.ended, playAgain());
                    },
                },
            });
            instance = loaded || null;
            // The viewport may have changed while the game loaded.
            shown = null;
            refit();
        } catch (error) {
            say(text.failed(error.message), playAgain());
        }
    };
    // The toolkit's scripts run after this one, all before the page is read.
    document.addEventListener('DOMContentLoaded', start, {once: true});
})();
