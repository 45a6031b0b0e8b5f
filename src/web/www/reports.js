'use strict';
// A report of the offered templates over an interval, downloaded as PDF, XLSX or ODS.
(() => {
  function download(format) {
    const name = document.getElementById('templates').value;
    if (!name) { web.show('report-message', 'Выберите отчетную форму'); return; }
    const views = [...document.querySelectorAll('#report-views input:checked')].map(e => e.value);
    const q = new URLSearchParams({
      name, format,
      from: document.getElementById('report-from').value,
      to: document.getElementById('report-to').value,
    });
    if (views.length) q.set('views', views.join(','));
    web.show('report-message', '');
    const a = web.el('a', { href: '/api/report?' + q.toString(), download: '' });
    document.body.append(a);
    a.click();
    a.remove();
  }

  document.addEventListener('DOMContentLoaded', async () => {
    const now = new Date();
    const start = new Date(now.getFullYear(), now.getMonth(), now.getDate());
    document.getElementById('report-from').value = web.local(start);
    document.getElementById('report-to').value = web.local(new Date(start.getTime() + 86400000));
    for (const b of document.querySelectorAll('button.download'))
      b.onclick = () => download(b.dataset.format);
    try {
      const [t, v] = await Promise.all([web.get('/api/templates'), web.get('/api/views')]);
      document.getElementById('reports-plant').textContent = v.plant;
      const list = document.getElementById('report-views');
      for (const view of v.views)
        list.append(web.el('label', {}, [web.el('input', { type: 'checkbox', value: String(view.vid), checked: true }),
          ' ' + view.title]));
      document.getElementById('templates').replaceChildren(
        ...t.templates.map(n => web.el('option', { value: n, textContent: n })));
    } catch (e) {
      web.show('report-message', e.message);
    }
  });
})();
