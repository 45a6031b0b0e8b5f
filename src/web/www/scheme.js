'use strict';
// Every conveyor and summator with its live figures, from the server's stream once a second.
(() => {
  const rows = [['prod', 'Производительность'], ['load', 'Нагрузка, кг/м'], ['speed', 'Скорость, м/с'],
    ['counter', 'Счетчик, кг'], ['hour', 'За час'], ['total', 'За смену']];
  // A summator adds up production; its belts' loads, speeds and counters have no sum that means anything.
  const summRows = ['prod', 'hour', 'total'];
  const rowsOf = v => (v.kind === 'summ' ? rows.filter(([key]) => summRows.includes(key)) : rows);
  const cards = new Map();

  function card(v) {
    let c = cards.get(v.vid);
    if (c) return c;
    const values = {};
    const table = web.el('table');
    for (const [key, label] of rowsOf(v)) {
      const cell = web.el('td', { className: 'value', id: 'v' + v.vid + '-' + key });
      values[key] = cell;
      table.append(web.el('tr', {}, [web.el('td', { textContent: label }), cell]));
    }
    const state = web.el('div', { className: 'state', id: 'v' + v.vid + '-state' });
    const box = web.el('div', { className: 'card', id: 'v' + v.vid }, [
      web.el('h3', { textContent: v.title }),
      web.el('div', { className: 'product', textContent: v.product + (v.kind === 'summ' ? ' (сумматор)' : '') }),
      table, state]);
    document.getElementById('views').append(box);
    c = { box, values, state };
    cards.set(v.vid, c);
    return c;
  }

  function show(snapshot) {
    document.getElementById('plant-title').textContent = snapshot.plant || 'Схема';
    document.getElementById('clock').textContent = snapshot.time || '';
    for (const v of snapshot.views) {
      const c = card(v);
      for (const [key] of rowsOf(v)) {
        let text = v[key] === undefined || v[key] === '' ? '—' : v[key];
        if (key === 'prod' && v.valid) text += ' ' + v.dim;
        c.values[key].textContent = text;
      }
      c.box.classList.toggle('nodata', !v.valid);
      c.box.classList.toggle('run', !!v.run);
      c.box.classList.toggle('alarm', !!v.alarm);
      if (v.kind === 'summ') c.state.textContent = v.valid ? '' : 'Нет данных';
      else c.state.textContent = !v.valid ? 'Нет связи' : (v.alarm ? 'Авария' : (v.run ? 'Работа' : 'Стоп'));
    }
  }

  function connect() {
    const source = new EventSource('/api/live');
    const state = document.getElementById('stream-state');
    source.onmessage = ev => { state.textContent = ''; show(JSON.parse(ev.data)); };
    source.onerror = async () => {
      state.textContent = '(нет связи с сервером)';
      // A stream that ended with the session goes back to the login page.
      try { await web.get('/api/me'); } catch (e) { source.close(); }
    };
  }
  document.addEventListener('DOMContentLoaded', connect);
})();
