'use strict';
document.addEventListener('DOMContentLoaded', () => {
  const form = document.getElementById('login-form');
  const error = document.getElementById('login-error');
  form.addEventListener('submit', async ev => {
    ev.preventDefault();
    error.hidden = true;
    const button = document.getElementById('login-button');
    button.disabled = true;
    try {
      const r = await fetch('/api/login', {
        method: 'POST',
        credentials: 'same-origin',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: new URLSearchParams(new FormData(form)).toString(),
      });
      if (r.ok) { location.href = '/scheme'; return; }
      error.textContent = r.status === 429 ? 'Слишком много попыток входа' : 'Ошибка регистрации оператора';
      error.hidden = false;
      document.getElementById('password').value = '';
      document.getElementById('password').focus();
    } finally {
      button.disabled = false;
    }
  });
});
