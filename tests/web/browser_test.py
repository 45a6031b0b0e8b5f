#!/usr/bin/env python3
"""Drives the workstation's web page in headless Chromium through WebDriver.

Started by web_browser_tests with the page's address, the statistics database of the running demo and
the shift on display; exits non-zero with the reason on the first check that fails.
"""
import argparse
import datetime
import decimal
import glob
import os
import re
import sqlite3
import subprocess
import sys
import time
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.ui import WebDriverWait


def step(text):
    print('--', text, flush=True)


def summ_text(value):
    """A SUMM as the demo's views print it: format 0.00, Russian decimal comma, a zero as 0."""
    if abs(value) < 0.001:
        return '0'
    # Rounded half away from zero on the shortest decimal form, as the pattern formatter does.
    rounded = decimal.Decimal(repr(value)).quantize(decimal.Decimal('0.01'), rounding=decimal.ROUND_HALF_UP)
    return str(rounded).replace('.', ',')


def stored_hours(db, start, hours):
    """{(conv, hour index): SUMM} of HOURSTAT rows inside the shift."""
    con = sqlite3.connect('file:%s?mode=ro' % db, uri=True, timeout=5)
    try:
        rows = con.execute('SELECT CONV_ID, DT, SUMM FROM HOURSTAT').fetchall()
    finally:
        con.close()
    result = {}
    for conv, dt, summ in rows:
        moment = datetime.datetime.fromisoformat(str(dt)[:19].replace('T', ' '))
        index = int((moment - start).total_seconds() // 3600)
        if 0 <= index < hours:
            result[(conv, index)] = summ
    return result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--url', required=True)
    ap.add_argument('--db', required=True)
    ap.add_argument('--shift-start', required=True)
    ap.add_argument('--hours', type=int, required=True)
    ap.add_argument('--downloads', required=True)
    ap.add_argument('--screenshots', required=True)
    a = ap.parse_args()
    base = a.url.rstrip('/')
    start = datetime.datetime.fromisoformat(a.shift_start)

    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for arg in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                '--window-size=1280,900', '--lang=ru'):
        options.add_argument(arg)
    options.add_experimental_option('prefs', {'download.default_directory': a.downloads,
                                              'download.prompt_for_download': False})
    driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    driver.set_page_load_timeout(30)
    wait = WebDriverWait(driver, 20)
    try:
        driver.execute_cdp_cmd('Page.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': a.downloads})

        step('a page without a session leads to the login page')
        driver.get(base + '/scheme')
        wait.until(EC.url_contains('/login'))

        step('log in')
        driver.find_element(By.ID, 'login').send_keys('admin')
        driver.find_element(By.ID, 'password').send_keys('wrong')
        driver.find_element(By.ID, 'login-button').click()
        wait.until(EC.visibility_of_element_located((By.ID, 'login-error')))
        assert 'Ошибка регистрации оператора' in driver.find_element(By.ID, 'login-error').text
        driver.find_element(By.ID, 'login').clear()
        driver.find_element(By.ID, 'login').send_keys('admin')
        driver.find_element(By.ID, 'password').send_keys('Tilda')
        driver.find_element(By.ID, 'login-button').click()
        wait.until(EC.url_contains('/scheme'))
        wait.until(lambda d: d.find_element(By.ID, 'operator').text == 'Администратор')
        cookie = driver.get_cookie('qsid')
        assert cookie and cookie['httpOnly'] and cookie.get('sameSite') == 'Strict', cookie

        step('the scheme follows the simulator')
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '#views .card') and
                   re.match(r'\d', d.find_element(By.ID, 'v1-counter').text))
        cards = driver.find_elements(By.CSS_SELECTOR, '#views .card')
        assert len(cards) == 6, 'every conveyor and the summator: %d' % len(cards)

        def figures():
            return [driver.find_element(By.ID, 'v%d-%s' % (v, key)).text
                    for v in range(1, 6) for key in ('counter', 'prod', 'load', 'speed')]
        before = figures()
        t0 = time.monotonic()
        changed = False
        while time.monotonic() - t0 < 3.0:
            time.sleep(0.2)
            if figures() != before:
                changed = True
                break
        assert changed, 'no figure changed within 3 s: %s' % before
        step('changed after %.1f s' % (time.monotonic() - t0))
        driver.save_screenshot(os.path.join(a.screenshots, 'web-scheme.png'))

        step('the hour table equals HOURSTAT')
        stored = {}
        deadline = time.monotonic() + 60
        while True:
            driver.get(base + '/hours')
            wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, '#hour-table tr')) > 2)
            rows = driver.find_elements(By.CSS_SELECTOR, '#hour-table tr')[1:-1]
            table = [[td.text for td in r.find_elements(By.TAG_NAME, 'td')] for r in rows]
            stored = stored_hours(a.db, start, a.hours)
            filled = any(cell for row in table for cell in row[1:])
            if (filled and stored) or time.monotonic() > deadline:
                break
            time.sleep(2)
        assert len(table) == a.hours, 'rows: %d' % len(table)
        assert stored, 'HOURSTAT holds no hour of the shift'
        for index, row in enumerate(table):
            hour = start + datetime.timedelta(hours=index)
            assert row[0].startswith(hour.strftime('%H:%M')), (row[0], hour)
            for conv in range(1, 6):
                expected = summ_text(stored[(conv, index)]) if (conv, index) in stored else ''
                assert row[conv] == expected, 'hour %s conv %d: page %r, HOURSTAT %r' % (
                    row[0], conv, row[conv], expected)
        current = driver.find_elements(By.CSS_SELECTOR, '#hour-table tr.current')
        assert len(current) == 1, 'the hour in progress is marked once'
        driver.save_screenshot(os.path.join(a.screenshots, 'web-hours.png'))

        step('a chart has one bar per stored hour')
        driver.get(base + '/charts')
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '#chart-views input'))
        driver.find_element(By.CSS_SELECTOR, '#chart-views input[value="1"]').click()
        end = start + datetime.timedelta(hours=a.hours)
        for field, moment in (('chart-from', start), ('chart-to', end)):
            driver.execute_script('document.getElementById(arguments[0]).value = arguments[1];', field,
                                  moment.strftime('%Y-%m-%dT%H:%M'))
        driver.find_element(By.ID, 'chart-update').click()
        img = wait.until(EC.presence_of_element_located((By.CSS_SELECTOR, '#charts img')))
        svg = driver.execute_async_script(
            'const done = arguments[1]; fetch(arguments[0]).then(r => r.text()).then(done);', img.get_attribute('src'))
        bars = svg.count('fill="#00ff00"') + svg.count('fill="#ff0000"')
        conv1 = sum(1 for (conv, _) in stored if conv == 1)
        assert bars == conv1, 'bars %d, stored hours of conveyor 1: %d' % (bars, conv1)
        driver.save_screenshot(os.path.join(a.screenshots, 'web-charts.png'))

        step('a PDF report holds the figures')
        driver.get(base + '/reports')
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '#templates option'))
        driver.execute_script(
            "const s = document.getElementById('templates'); s.value = 'Сводка';"
            "document.getElementById('report-from').value = arguments[0];"
            "document.getElementById('report-to').value = arguments[1];",
            start.strftime('%Y-%m-%dT%H:%M'), end.strftime('%Y-%m-%dT%H:%M'))
        driver.find_element(By.CSS_SELECTOR, 'button.download[data-format="pdf"]').click()
        deadline = time.monotonic() + 60
        pdfs = []
        while time.monotonic() < deadline:
            pdfs = [p for p in glob.glob(os.path.join(a.downloads, '*.pdf'))]
            if pdfs and os.path.getsize(pdfs[0]) > 0:
                break
            time.sleep(0.5)
        assert pdfs, 'no PDF downloaded'
        time.sleep(0.5)
        text = subprocess.run(['pdftotext', '-layout', pdfs[0], '-'], capture_output=True, text=True,
                              check=True).stdout
        total = sum(v for (conv, _), v in stored.items() if conv == 1)
        assert summ_text(total) in text, 'total %s of conveyor 1 not in the PDF:\n%s' % (summ_text(total), text)
        assert 'Администратор' in text

        step('logout ends the session')
        driver.get(base + '/scheme')
        wait.until(EC.element_to_be_clickable((By.ID, 'logout'))).click()
        wait.until(EC.url_contains('/login'))
        driver.get(base + '/hours')
        wait.until(EC.url_contains('/login'))
        request = urllib.request.Request(base + '/api/me', headers={'Cookie': 'qsid=' + cookie['value']})
        try:
            urllib.request.urlopen(request, timeout=10)
            raise AssertionError('the old cookie still opens a session')
        except urllib.error.HTTPError as e:
            assert e.code == 401, e.code
        step('all checks passed')
    except Exception:
        try:
            driver.save_screenshot(os.path.join(a.screenshots, 'web-failure.png'))
        except Exception:
            pass
        raise
    finally:
        driver.quit()
    return 0


if __name__ == '__main__':
    sys.exit(main())
