// The page's service worker: each of the page's files is kept as the page
// first loaded it, and given from there when the engine no longer answers,
// so that a reload after Stop still shows the page, which then shows what
// it held (kept.js). Only the page's own files in its own folder; never the
// socket or the report, which only a running engine gives.
const cacheName = "gaugehost serve page";
const ownFile = /\/[A-Za-z0-9_]+\.(html|css|js)$|\/$/;
const scope = () => new URL("./", location.href).pathname;

self.addEventListener("install", () => self.skipWaiting());
// The files the page loaded before this worker ran, named by the page.
self.addEventListener("message", (event) => {
    const urls = (Array.isArray(event.data) ? event.data : []).map((text) => new URL(String(text), location.href))
        .filter((url) => url.origin === location.origin && ownFile.test(url.pathname) && url.pathname.startsWith(scope()));
    event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(urls)).catch(() => {}));
});
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

// A page loaded while the engine answers goes to it as if there were no
// worker: only the page's own load (its navigation) passes through here.
// Once that finds no engine, the page and its files come from the cache.
let engineGone = false;
self.addEventListener("fetch", (event) => {
    const url = new URL(event.request.url);
    if (event.request.method !== "GET" || url.origin !== location.origin || !ownFile.test(url.pathname) ||
        !url.pathname.startsWith(scope())) return;
    const navigation = event.request.mode === "navigate";
    if (!navigation && !engineGone) return;
    event.respondWith((async () => {
        const cache = await caches.open(cacheName);
        if (navigation) {
            try {
                const answer = await fetch(event.request);
                engineGone = false;
                if (answer.ok) await cache.put(event.request, answer.clone());
                return answer;
            } catch { engineGone = true; }
        }
        return (await cache.match(event.request, { ignoreSearch: true })) ?? Response.error();
    })());
});
