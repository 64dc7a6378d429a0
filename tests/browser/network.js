// What a page moves over the network, read from the browser's own network
// events (Chrome DevTools Protocol): every http(s) request of the page, and the
// bytes that came over the wire for it (headers and encoded body).
async function watchNetwork(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  const requests = new Map();
  cdp.on('Network.requestWillBeSent', (e) => {
    if (!/^https?:/.test(e.request.url) || requests.has(e.requestId)) return;
    requests.set(e.requestId, { url: e.request.url, bytes: 0, status: null, encoding: '' });
  });
  cdp.on('Network.responseReceived', (e) => {
    const r = requests.get(e.requestId);
    if (!r) return;
    r.status = e.response.status;
    r.encoding = e.response.headers['content-encoding'] || e.response.headers['Content-Encoding'] || '';
  });
  cdp.on('Network.loadingFinished', (e) => {
    const r = requests.get(e.requestId);
    if (r) r.bytes = e.encodedDataLength;
  });
  return {
    requests: () => [...requests.values()],
    bytes: () => [...requests.values()].reduce((sum, r) => sum + r.bytes, 0),
    detach: () => cdp.detach(),
  };
}

module.exports = { watchNetwork };
