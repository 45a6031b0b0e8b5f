'use strict';
// Bars of chosen conveyors over an interval, drawn by the server as SVG with the workstation's chart code.
(() => {
  async function update() {
    const views = [...document.querySelectorAll('#chart-views input:checked')].map(e => e.value);
    const q = new URLSearchParams({
      views: views.join(','),
      from: document.getElementById('chart-from').value,
      to: document.getElementById('chart-to').value,
      minutes: document.getElementById('kind-min').checked ? '1' : '0',
      values: document.getElementById('show-values').checked ? '1' : '0',
    });
    const box = document.getElementById('charts');
    try {
      const r = await web.get('/api/charts?' + q.toString());
      web.show('chart-message', r.message);
      box.replaceChildren(...r.charts.map(c => web.el('img', {
        src: c.url, width: c.width, height: c.height, alt: c.title, className: 'chart' })));
    } catch (e) {
      web.show('chart-message', e.message);
    }
  }

  document.addEventListener('DOMContentLoaded', async () => {
    const now = new Date();
    const start = new Date(now.getFullYear(), now.getMonth(), now.getDate());
    document.getElementById('chart-from').value = web.local(start);
    document.getElementById('chart-to').value = web.local(new Date(start.getTime() + 86400000));
    document.getElementById('chart-update').onclick = update;
    const v = await web.get('/api/views');
    document.getElementById('charts-plant').textContent = v.plant;
    const list = document.getElementById('chart-views');
    for (const view of v.views.filter(x => x.kind === 'conv'))
      list.append(web.el('label', {}, [web.el('input', { type: 'checkbox', value: String(view.vid) }),
        ' ' + view.title + ' / ' + view.product]));
  });
})();
