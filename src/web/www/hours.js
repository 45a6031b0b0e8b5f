'use strict';
// The hour table of a shift, chosen as with the workstation's shift actions.
(() => {
  let current = { day: '', item: '' };

  async function load(nav) {
    const q = new URLSearchParams();
    if (current.day) q.set('day', current.day);
    if (current.item !== '') q.set('item', current.item);
    if (nav) q.set('nav', nav);
    try {
      const t = await web.get('/api/hours?' + q.toString());
      web.show('hours-error', '');
      render(t);
    } catch (e) {
      web.show('hours-error', e.message);
    }
  }

  function render(t) {
    current = { day: t.day, item: String(t.item) };
    document.getElementById('shift-title').textContent = t.title;
    document.getElementById('shift-date').value = t.day;
    const select = document.getElementById('shift-item');
    select.replaceChildren(...t.items.map((title, i) => web.el('option', { value: String(i), textContent: title })));
    select.value = String(t.item);
    const table = document.getElementById('hour-table');
    const head = web.el('tr', {}, [web.el('th', { textContent: 'Время' })]);
    for (const c of t.columns) head.append(web.el('th', { textContent: c.title + '\n' + c.product + '\n' + c.dim }));
    const body = [head];
    for (const row of t.rows) {
      const tr = web.el('tr', { className: row.current ? 'current' : '' }, [web.el('td', { className: 'hour', textContent: row.label })]);
      row.cells.forEach(cell => tr.append(web.el('td', { className: cell.altered ? 'altered' : '', textContent: cell.text })));
      body.push(tr);
    }
    const total = web.el('tr', { className: 'total' }, [web.el('td', { className: 'hour', textContent: 'Итого' })]);
    t.total.forEach(text => total.append(web.el('td', { textContent: text })));
    body.push(total);
    table.replaceChildren(...body);
  }

  document.addEventListener('DOMContentLoaded', () => {
    document.getElementById('shift-prev').onclick = () => load('prev');
    document.getElementById('shift-next').onclick = () => load('next');
    document.getElementById('shift-day').onclick = () => load('day');
    document.getElementById('shift-current').onclick = () => load('current');
    document.getElementById('shift-show').onclick = () => {
      current.day = document.getElementById('shift-date').value;
      current.item = document.getElementById('shift-item').value;
      load('');
    };
    load('current');
  });
})();
