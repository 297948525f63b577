#!/usr/bin/python3
# Twelve scheduled nights of unattended imports (/-a) into one fresh sandbox database, on a
# CSV list that grows by 40 people a night (surname, personnel number, group path,
# position, key 1, work schedule, access level). Nights 1-10 each carry one fault:
#   kill  - kill -9 of the import once half of the night's new employees are written;
#   lock  - another writer holds the write lock for 35 s (longer than the 30-second
#           busy wait of the sandbox connection);
#   twin  - a second copy of the program, in a folder of its own with the same database
#           and list, imports at the same moment.
#   replace - the list is replaced by a longer one (20 more people) while the import
#           runs; a second run the same night, on the unchanged file, must import them;
#   ahead - the night runs under a clock two days ahead (faketime), so the nights after
#           it find their files "older" than that run.
# Nights 11 and 12 are clean. Afterwards: every person of the last list is present once,
# holds key 1 once, has one schedule link and one access-level link; no two live
# employees share a personnel number; the database is intact.
# Prints a line per night and a verdict; exits 1 when a check fails.
# Usage: bench/trials/week-of-nights.py [BIN_DIR]   (default build/debug/bin)
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build/debug/bin'))
PER_NIGHT = 40
FAULTS = ['kill', 'lock', 'twin', 'twin', 'kill', 'lock', 'kill', 'twin', 'replace', 'ahead',
          '-', '-']
REPLACED_EXTRA = 20
LOCK_SECONDS = 35
RUN_TIMEOUT = 240  # seconds any one run may take before it is killed and counted as hung

GROUPS = ['Головной офис&Бухгалтерия', 'Филиал&Склад', 'Филиал&Ночная смена']
POSITIONS = ['Бухгалтер', 'Кладовщик', 'Сторож']
SCHEDULES = ['Пятидневка', 'Сменный']
LEVELS = ['Офис', 'Склад']
# Columns: Фамилия, Табельный номер, Группа\Путь, Должность, Ключ 1, Рабочий график,
# Уровень доступа сотр.
MAPPING = [1, 9, 7, 6, 10, 23, 24]

WORK = tempfile.mkdtemp(prefix='kx-week-of-nights.')
DB = os.path.join(WORK, 'acs.db')
CSV = os.path.join(WORK, 'staff.csv')
SETTINGS = 'DoziVuvaviRevav.ini'
# Executables get names of their own: one running instance is allowed per file name.
FOLDERS = {'a': (os.path.join(WORK, 'a'), 'kximport-nights-a'),
           'b': (os.path.join(WORK, 'b'), 'kximport-nights-b')}


def person(i):
    return (f'Ночной{i}', str(i), GROUPS[i % 3], POSITIONS[i % 3], str(200000 + i),
            SCHEDULES[i % 2], LEVELS[i % 2])


def write_list(count):
    tmp = CSV + '.new'
    with open(tmp, 'w', encoding='cp1251', newline='') as f:
        f.write('Фамилия;Таб;Группа;Должность;Ключ;График;Уровень\r\n')
        for i in range(1, count + 1):
            f.write(';'.join(person(i)) + '\r\n')
    os.replace(tmp, CSV)


def prepare():
    sandbox = os.path.join(BIN, 'acs-sandbox')
    folder_a, folder_b = FOLDERS['a'][0], FOLDERS['b'][0]
    for folder, exe in FOLDERS.values():
        os.makedirs(folder)
        shutil.copy2(os.path.join(BIN, 'kximport'), os.path.join(folder, exe))
    subprocess.run([sandbox, 'init', DB, '--sample', '--settings', folder_a], check=True,
                   stdout=subprocess.DEVNULL, timeout=60)
    # Both folders name the one database.
    shutil.copy2(os.path.join(folder_a, SETTINGS), os.path.join(folder_b, SETTINGS))
    for folder, _ in FOLDERS.values():
        args = [os.path.join(BIN, 'kxsettings'), folder, '--set', f'FilePath={CSV}',
                '--set', 'HeadrLine=1', '--set', 'key1Format=0', '--set', 'DateFormat=0']
        for column, index in enumerate(MAPPING):
            args += ['--set', f'ComboInd.{column}={index}']
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL, timeout=60)


def query(sql, args=()):
    c = sqlite3.connect(DB, timeout=60)
    try:
        return c.execute(sql, args).fetchall()
    finally:
        c.close()


def scalar(sql, args=()):
    return query(sql, args)[0][0]


def live_employees():
    return scalar('SELECT count(*) FROM EMPLOYEE WHERE IsRemoved = 0')


def duplicated_numbers():
    return scalar('SELECT count(*) FROM (SELECT TableNumber FROM EMPLOYEE WHERE IsRemoved = 0 '
                  'GROUP BY TableNumber HAVING count(*) > 1)')


def start(which, clock=None):
    folder, exe = FOLDERS[which]
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
    env.pop('DISPLAY', None)
    command = [os.path.join(folder, exe), '/-a']
    if clock:
        command = ['faketime', '-f', clock] + command
    return subprocess.Popen(command, cwd=folder, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)


def finish(proc):
    try:
        return proc.wait(timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait(timeout=30)
        return 'hung'


def hold_lock(ready, seconds):
    c = sqlite3.connect(DB, isolation_level=None, timeout=60)
    c.execute('BEGIN IMMEDIATE')
    c.execute("UPDATE variables SET value = value WHERE name = 'version'")
    ready.set()
    time.sleep(seconds)
    c.execute('COMMIT')
    c.close()


def log_sizes():
    sizes = {}
    for folder, _ in FOLDERS.values():
        for name in os.listdir(folder):
            if name.endswith('_Log.txt'):
                path = os.path.join(folder, name)
                sizes[path] = os.path.getsize(path)
    return sizes


def new_log_text(before):
    """The log text written since `before` (cp1251), every folder's."""
    text = []
    for path, size in log_sizes().items():
        with open(path, 'rb') as f:
            f.seek(before.get(path, 0))
            text.append(f.read().decode('cp1251', errors='replace'))
    return ''.join(text)


def night(fault, count):
    before = live_employees()
    t0 = time.monotonic()
    note = ''
    if fault == 'replace':
        proc = start('a')
        point = before + PER_NIGHT // 2
        while proc.poll() is None and live_employees() < point:
            time.sleep(0.005)
        write_list(count + REPLACED_EXTRA)
        first = finish(proc)
        after_first = live_employees()
        second = finish(start('a'))
        status = f'{first}/{second}'
        note = (f'replaced during the run: {after_first} after it, {live_employees()} after '
                f'the second run (want {count + REPLACED_EXTRA})')
    elif fault == 'ahead':
        status = f'{finish(start("a", clock="+2d"))}'
        note = 'clock two days ahead'
    elif fault == 'kill':
        proc = start('a')
        point = before + PER_NIGHT // 2
        deadline = time.monotonic() + RUN_TIMEOUT
        while proc.poll() is None and time.monotonic() < deadline:
            if live_employees() >= point:
                break
            time.sleep(0.005)
        seen = live_employees()
        if proc.poll() is None:
            proc.send_signal(signal.SIGKILL)
            status = f'killed({proc.wait(timeout=30)})'
            note = f'killed at {seen} employees'
        else:
            status = f'{proc.returncode}'
            note = 'ended before the kill point'
    elif fault == 'lock':
        ready = threading.Event()
        locker = threading.Thread(target=hold_lock, args=(ready, LOCK_SECONDS))
        locker.start()
        ready.wait(timeout=30)
        proc = start('a')
        status = f'{finish(proc)}'
        took = time.monotonic() - t0
        locker.join(timeout=LOCK_SECONDS + 30)
        return status, took, note
    elif fault == 'twin':
        pa, pb = start('a'), start('b')
        status = f'{finish(pa)}/{finish(pb)}'
    else:
        status = f'{finish(start("a"))}'
    took = time.monotonic() - t0
    return status, took, note


def final_checks(count):
    c = sqlite3.connect(DB, timeout=60)
    c.execute('CREATE TEMP TABLE wanted (TableNumber TEXT PRIMARY KEY, KeyNumber TEXT, '
              'Schedule TEXT, Level TEXT)')
    c.executemany('INSERT INTO wanted VALUES (?, ?, ?, ?)',
                  [(p[1], p[4], p[5], p[6]) for p in map(person, range(1, count + 1))])

    def one(sql):
        return c.execute(sql).fetchone()[0]

    live = 'EMPLOYEE e WHERE e.IsRemoved = 0'
    listed = 'EMPLOYEE e JOIN wanted w ON w.TableNumber = e.TableNumber WHERE e.IsRemoved = 0'
    checks = [
        ('integrity', one('PRAGMA integrity_check'), 'ok'),
        ('people of the last list', one('SELECT count(*) FROM wanted'), count),
        ('missing from the database',
         one(f'SELECT count(*) FROM wanted w WHERE NOT EXISTS (SELECT 1 FROM {live} '
             'AND e.TableNumber = w.TableNumber)'), 0),
        ('present more than once',
         one(f'SELECT count(*) FROM (SELECT e.TableNumber FROM {live} '
             'GROUP BY e.TableNumber HAVING count(*) > 1)'), 0),
        ('employee rows in all (removed too)', one('SELECT count(*) FROM EMPLOYEE'), count),
        ('without key 1 assigned exactly once',
         one(f'SELECT count(*) FROM {live} AND (SELECT count(*) FROM AcsKey2EmployeeAssignment a '
             'WHERE a.EmployeeId = e._id AND a.AssignmentModificationType = 0 '
             'AND a.IndexNumberOfAssignedKey = 1) <> 1'), 0),
        ('key 1 not the listed key',
         one(f'SELECT count(*) FROM {listed} '
             'AND NOT EXISTS (SELECT 1 FROM AcsKey2EmployeeAssignment a WHERE a.EmployeeId = '
             'e._id AND a.AssignmentModificationType = 0 AND a.IndexNumberOfAssignedKey = 1 '
             'AND a.AcsKeyId = w.KeyNumber)'), 0),
        ('keys held by two employees',
         one('SELECT count(*) FROM (SELECT AcsKeyId FROM AcsKey2EmployeeAssignment '
             'WHERE AssignmentModificationType = 0 GROUP BY AcsKeyId HAVING count(*) > 1)'), 0),
        ('without their schedule link exactly once',
         one(f'SELECT count(*) FROM {listed} '
             'AND (SELECT count(*) FROM EmployeeWorkSchedule l JOIN WorkSchedules s '
             'ON s._Id = l.WorkScheduleId WHERE l.EmployeeId = e._id AND s.name = w.Schedule) <> 1'),
         0),
        ('duplicated schedule links',
         one('SELECT count(*) FROM (SELECT 1 FROM EmployeeWorkSchedule '
             'GROUP BY EmployeeId, WorkScheduleId HAVING count(*) > 1)'), 0),
        ('without their access-level link exactly once',
         one(f'SELECT count(*) FROM {listed} '
             'AND (SELECT count(*) FROM EmployeeAcsAccessLevel l JOIN AcsAccessLevel s '
             'ON s._id = l.AcsAccessLevelId WHERE l.EmployeeId = e._id AND s.Name = w.Level) <> 1'),
         0),
        ('duplicated access-level links',
         one('SELECT count(*) FROM (SELECT 1 FROM EmployeeAcsAccessLevel '
             'GROUP BY EmployeeId, AcsAccessLevelId HAVING count(*) > 1)'), 0),
        ('groups of one name under one parent',
         one('SELECT count(*) FROM (SELECT 1 FROM EmployeeGroup WHERE IsRemoved = 0 '
             "GROUP BY coalesce(ParentID, ''), Name HAVING count(*) > 1)"), 0),
        ('positions of one name',
         one('SELECT count(*) FROM (SELECT 1 FROM EmployeePosition WHERE IsRemoved = 0 '
             'GROUP BY Name HAVING count(*) > 1)'), 0),
    ]
    c.close()
    return checks


def main():
    prepare()
    print(f'folder: {WORK}')
    print(f'{"night":>5}  {"fault":<5}  {"exit":<12}  {"took s":>6}  {"listed":>6}  '
          f'{"employees":>9}  {"dups":>4}  note')
    for n, fault in enumerate(FAULTS, start=1):
        count = PER_NIGHT * n
        # LastUpdate is the list's last-write time to whole seconds; two lists written in
        # one second would look alike, which a night apart never happens.
        time.sleep(1.1)
        write_list(count)
        logs = log_sizes()
        status, took, note = night(fault, count)
        text = new_log_text(logs)
        critical = text.count('Критическая ошибка')
        if critical:
            note = (note + '; ' if note else '') + f'{critical} critical log lines'
        with open(os.path.join(WORK, f'night-{n:02}.log'), 'w', encoding='utf-8') as f:
            f.write(text)
        print(f'{n:>5}  {fault:<5}  {status:<12}  {took:>6.1f}  {count:>6}  '
              f'{live_employees():>9}  {duplicated_numbers():>4}  {note}', flush=True)
    failed = 0
    print('final checks:')
    for name, got, want in final_checks(PER_NIGHT * len(FAULTS)):
        ok = got == want
        failed += not ok
        print(f'  {"ok  " if ok else "FAIL"} {name}: {got}' + ('' if ok else f' (want {want})'))
    print('verdict: ' + ('PASS' if not failed else f'FAIL ({failed} checks)'))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
