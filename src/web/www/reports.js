'use strict';
// A report of the offered templates over an interval, downloaded as PDF, XLSX or ODS.
(() => {
  function fileName(response, fallback) {
    const header = response.headers.get('Content-Disposition') || '';
    const m = /filename\*=UTF-8''([^;]+)/.exec(header);
    return m ? decodeURIComponent(m[1]) : fallback;
  }

  async function download(format) {
    const name = document.getElementById('templates').value;
    if (!name) { web.show('report-message', 'Выберите отчетную форму'); return; }
    const views = [...document.querySelectorAll('#report-views input:checked')].map(e => e.value);
    const q = new URLSearchParams({
      name, format,
      from: document.getElementById('report-from').value,
      to: document.getElementById('report-to').value,
    });
    if (views.length) q.set('views', views.join(','));
    const buttons = document.querySelectorAll('button.download');
    buttons.forEach(b => { b.disabled = true; });
    web.show('report-message', 'Отчет формируется...');
    try {
      const r = await fetch('/api/report?' + q.toString(), { credentials: 'same-origin' });
      if (r.status === 401) { location.href = '/login'; return; }
      if (!r.ok) {
        const body = await r.json().catch(() => ({}));
        web.show('report-message', body.error || 'Ошибка ' + r.status);
        return;
      }
      const url = URL.createObjectURL(await r.blob());
      const a = web.el('a', { href: url, download: fileName(r, 'report.' + format) });
      document.body.append(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
      web.show('report-message', '');
    } catch (e) {
      web.show('report-message', e.message);
    } finally {
      buttons.forEach(b => { b.disabled = false; });
    }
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
