'use strict';
// Shared by the pages: the menu, the operator's name, logout, and requests that return to the login
// page when the session has ended.
const web = {
  async get(url) {
    const r = await fetch(url, { credentials: 'same-origin' });
    if (r.status === 401) { location.href = '/login'; throw new Error('Нужен вход'); }
    const type = r.headers.get('Content-Type') || '';
    const body = type.startsWith('application/json') ? await r.json() : await r.text();
    if (!r.ok) throw new Error(body && body.error ? body.error : 'Ошибка ' + r.status);
    return body;
  },
  el(tag, props, children) {
    const e = document.createElement(tag);
    Object.assign(e, props || {});
    for (const c of children || []) e.append(c);
    return e;
  },
  pad(n) { return String(n).padStart(2, '0'); },
  // A datetime-local value of a Date.
  local(d) {
    return d.getFullYear() + '-' + web.pad(d.getMonth() + 1) + '-' + web.pad(d.getDate()) + 'T' +
      web.pad(d.getHours()) + ':' + web.pad(d.getMinutes());
  },
  show(id, text) {
    const e = document.getElementById(id);
    e.textContent = text || '';
    e.hidden = !text;
  },
};

document.addEventListener('DOMContentLoaded', () => {
  const page = document.body.dataset.page;
  for (const a of document.querySelectorAll('header nav a'))
    if (a.dataset.page === page) a.classList.add('active');
  web.get('/api/me').then(me => { document.getElementById('operator').textContent = me.name; }).catch(() => {});
  document.getElementById('logout').addEventListener('click', async () => {
    await fetch('/api/logout', { method: 'POST', credentials: 'same-origin' });
    location.href = '/login';
  });
});
