// The page's service worker: each of the page's files is kept as last
// fetched, and given from there when the engine no longer answers, so that
// a reload after Stop still shows the page, which then shows what it held
// (kept.js). Only the page's own files in its own folder; never the socket
// or the report, which only a running engine gives.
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

self.addEventListener("fetch", (event) => {
    const url = new URL(event.request.url);
    if (event.request.method !== "GET" || url.origin !== location.origin || !ownFile.test(url.pathname) ||
        !url.pathname.startsWith(scope())) return;
    event.respondWith((async () => {
        const cache = await caches.open(cacheName);
        try {
            const answer = await fetch(event.request);
            if (answer.ok) await cache.put(event.request, answer.clone());
            return answer;
        } catch (error) {
            const kept = await cache.match(event.request, { ignoreSearch: true });
            if (kept) return kept;
            throw error;
        }
    })());
});
