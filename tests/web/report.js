// Loaded by the browser test before anything else on the page: whatever the
// page's scripts write to the console, every error that nobody caught, and
// every breach of the page's security policy go back to the test's server as
// requests, to be read from its log. They outlive the page that sent them.
//
// Asked in the page's address, it also makes the browser one that the test
// cannot otherwise start: `?without-webassembly`, one without WebAssembly,
// as an old one or one with it turned off by policy; `?languages=ja`, one
// that prefers Japanese, for an engine that takes its languages from the
// machine's locale alone.
'use strict';
(() => {
    const asked = new URLSearchParams(location.search);
    if (asked.has('without-webassembly'))
        delete window.WebAssembly;
    if (asked.has('languages')) {
        const languages = asked.get('languages').split(',');
        Object.defineProperty(Navigator.prototype, 'languages', {get: () => languages});
        Object.defineProperty(Navigator.prototype, 'language', {get: () => languages[0]});
    }

    // An error is sent with its name and message as well as its stack:
    // JavaScriptCore's stack names neither.
    const told = p => (p instanceof Error ? p.name + ': ' + p.message + '\n' + (p.stack || '') : String(p));
    const report = (kind, parts) => navigator.sendBeacon('/report?' + new URLSearchParams({
        kind, text: parts.map(told).join(' ').slice(0, 1500),
    }));
    for (const level of ['error', 'warn', 'info', 'log', 'debug']) {
        const original = console[level];
        console[level] = (...parts) => {
            report(level, parts);
            original.apply(console, parts);
        };
    }
    addEventListener('error', event => report('uncaught', [event.error || event.message]));
    addEventListener('unhandledrejection', event => report('unhandled', [event.reason]));
    document.addEventListener('securitypolicyviolation', event =>
        report('policy', [event.violatedDirective, event.blockedURI, event.sourceFile + ':' + event.lineNumber]));
})();
