#!/usr/bin/python3
# A week of scheduled base-station nights (/-alvk) into one fresh sandbox database and one
# sandbox service (acs-sandbox serve, HTTPS), on a CSV list (last name, first name, phone)
# that grows by 30 people a night. The program reaches the service through a TCP relay of
# this script; TLS passes through it untouched, end to end. The relay reads the service's
# request record (--record) to tell which call a reply answers, and splits the service's
# stream into TLS records only to decide how many bytes of a reply to pass on.
# Nights 1-5 each carry one fault:
#   kill - kill -9 of the import once half of the night's new people exist;
#   down - the service process stopped for 60 s from the middle of the run, then started
#          again on its port;
#   drop - the reply to one AddAcsEmployee in the middle of the night is not passed on:
#          the relay waits for it to begin (the service acted), then closes the program's
#          side;
#   cut  - the same for one ForceAssignAcsKeyForEmployee, passing on half of the reply;
#   twin - a second copy of the program (folder and executable name of its own, same
#          database, service and list) started at the same moment.
# Nights 6 and 7 are clean. Afterwards: one live employee per listed phone, each with one
# phone row, one key in slot 1 in force and a PIN code nobody else holds; no key held by
# two; no notes left pending; the database intact.
# Prints a line per night and a verdict; exits 1 when a check fails.
# --case NAME runs one small case instead (--case all: every one): six new people on two
# there already, one run with the fault, two clean runs, the same checks. Cases: twin,
# twin-refused (RunLockWait=0), drop-add, drop-add-second (the second creation of a run),
# cut-add, kill-add (kill -9 when the creation's reply arrives, before the phone row),
# key-refused (every request after the first creation refused: its key fails by
# transport), key-dropped (the service assigned the key, the reply is lost).
# Usage: bench/trials/base-station-week.py [--bin DIR] [--case NAME]
#        (default build/debug/bin)
import argparse
import os
import re
import secrets
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
PER_NIGHT = 30
FAULTS = ['kill', 'down', 'drop', 'cut', 'twin', '-', '-']
DOWN_SECONDS = 60
RUN_TIMEOUT = 300  # seconds any one run may take before it is killed and counted as hung
LOGIN = 'admin'
PASS_ENV = 'KX_TRIAL_SERVICE_PASS'  # the service password: environment only, never printed
SETTINGS = 'DoziVuvaviRevav.ini'
REFUSED_TWIN = 'Другой перенос в эту базу данных уже выполняется, перенос не выполнен'
# Columns: Фамилия, Имя, Телефон.
MAPPING = [1, 2, 20]
CHANGING = {'AddAccessLevelsToEmployeeWithPeriod', 'SetUseEmployeeParentAccessLevel',
            'AddAcsEmployee', 'MoveEmployeesToGroup', 'SaveAcsEmployee', 'LockAcsEmployee',
            'RemoveAcsEmployee', 'ForceAssignAcsKeyForEmployee'}
OPERATION = re.compile(rb'<(?:[\w.-]+:)?Body\b[^>]*>\s*<(?:[\w.-]+:)?(\w+)')

BIN = None


def person(i):
    return (f'Базов{i}', f'Имя{i}', f'+7916{3000000 + i}')


def phone_parts(i):
    return '916', str(3000000 + i)


def reset(s):
    """Closes with a reset, as a refused or broken line looks to the peer. The shutdown of
    the reading side wakes a thread blocked in recv, which would keep the socket open."""
    try:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b'\x01\x00\x00\x00\x00\x00\x00\x00')
        s.shutdown(socket.SHUT_RD)
    except OSError:
        pass
    s.close()


def hang_up(s):
    """Closes in order (FIN), whatever thread is blocked in recv."""
    try:
        s.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    s.close()


def tls_records(buf):
    """The complete TLS records at the start of buf, and the rest."""
    out, i = [], 0
    while len(buf) - i >= 5:
        n = 5 + int.from_bytes(buf[i + 3:i + 5], 'big')
        if len(buf) - i < n:
            break
        out.append(buf[i:i + n])
        i += n
    return out, buf[i:]


class Conn:
    def __init__(self, number, client, upstream):
        self.number = number
        self.client = client
        self.upstream = upstream
        self.requests = 0  # requests answered on this connection before the current one
        self.closed = False

    def close(self, hard=False):
        if self.closed:
            return
        self.closed = True
        (reset if hard else hang_up)(self.client)
        reset(self.upstream)


class Relay:
    """127.0.0.1:port -> the service, byte for byte, with one fault at a time armed."""

    def __init__(self, upstream_port, record):
        self.upstream_port = upstream_port
        self.record = record
        self.lock = threading.Lock()
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(('127.0.0.1', 0))
        self.listener.listen(64)
        self.port = self.listener.getsockname()[1]
        self.connections = 0
        self.refusing = False
        # (action, operation, on_reply, skip): the fault for the reply to `operation` (any
        # changing one when None) after `skip` such replies passed.
        self.armed = None
        self.events = []
        self.rec_offset = os.path.getsize(record) if os.path.exists(record) else 0
        self.operations = []  # every recorded operation, in order
        threading.Thread(target=self.accept_loop, daemon=True).start()

    def arm(self, action, operation=None, on_reply=None, skip=0):
        with self.lock:
            self.armed = [action, operation, on_reply, skip]

    def disarm(self):
        with self.lock:
            armed, self.armed = self.armed, None
            return armed is None  # True when the armed fault was used

    def take_events(self):
        with self.lock:
            events, self.events = self.events, []
            return events

    def accept_loop(self):
        while True:
            try:
                c, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self.connection, args=(c,), daemon=True).start()

    def connection(self, c):
        with self.lock:
            self.connections += 1
            number, refusing = self.connections, self.refusing
        if refusing:
            reset(c)
            return
        try:
            u = socket.create_connection(('127.0.0.1', self.upstream_port), timeout=5)
        except OSError:
            reset(c)  # the service is down: the program's connection fails as at the service
            return
        u.settimeout(None)
        conn = Conn(number, c, u)
        threading.Thread(target=self.pump_up, args=(conn,), daemon=True).start()
        self.pump_down(conn)

    def pump_up(self, conn):
        try:
            while True:
                data = conn.client.recv(65536)
                if not data:
                    conn.upstream.shutdown(socket.SHUT_WR)
                    return
                if self.refusing:
                    conn.close(hard=True)  # the request never reaches the service
                    return
                conn.upstream.sendall(data)
        except OSError:
            conn.close(hard=True)

    def new_operations(self):
        """The operations the service has taken since the last look (complete lines)."""
        try:
            size = os.path.getsize(self.record)
        except OSError:
            return []
        if size <= self.rec_offset:
            return []
        with open(self.record, 'rb') as f:
            f.seek(self.rec_offset)
            data = f.read(size - self.rec_offset)
        end = data.rfind(b'\n')
        if end < 0:
            return []
        self.rec_offset += end + 1
        ops = []
        for line in data[:end].split(b'\n'):
            m = OPERATION.search(line)
            ops.append(m.group(1).decode() if m else '?')
        self.operations += ops
        return ops

    def pump_down(self, conn):
        buf = b''
        try:
            while True:
                data = conn.upstream.recv(65536)
                if not data:
                    conn.client.shutdown(socket.SHUT_WR)
                    return
                buf += data
                records, buf = tls_records(buf)
                if not records:
                    continue
                with self.lock:
                    ops = self.new_operations()
                    armed = self.armed
                    hit = (armed is not None and ops and
                           (ops[-1] == armed[1] if armed[1] else ops[-1] in CHANGING))
                    if hit and armed[3] > 0:
                        armed[3] -= 1
                        hit = False
                    elif hit:
                        self.armed = None
                    before = conn.requests
                    conn.requests += len(ops)
                if not hit:
                    conn.client.sendall(b''.join(records))
                    continue
                buf = self.fault(conn, armed, ops[-1], before, records, buf)
                if buf is None:
                    return
        except OSError:
            conn.close(hard=True)

    def fault(self, conn, armed, op, before, records, buf):
        action, _, on_reply, _ = armed
        # The reply is the last record the service sends once it has acted; the session
        # tickets of a fresh connection may come just before it.
        conn.upstream.settimeout(0.15)
        try:
            while True:
                more = conn.upstream.recv(65536)
                if not more:
                    break
                more_records, buf = tls_records(buf + more)
                records += more_records
        except (socket.timeout, OSError):
            pass
        reply = records.pop()
        line = 'reused' if before else 'fresh'
        if on_reply:
            on_reply()
        if action == 'pass':
            conn.upstream.settimeout(None)
            conn.client.sendall(b''.join(records) + reply)
            with self.lock:
                self.events.append(f'{op} answered ({line} connection #{conn.number})')
            return buf
        if action == 'pass-then-refuse':
            conn.client.sendall(b''.join(records) + reply)
            self.refusing = True
            note = f'{op} answered, then every request refused'
        elif action == 'cut':
            conn.client.sendall(b''.join(records) + reply[:len(reply) // 2])
            note = f'{op} reply cut at {len(reply) // 2} of {len(reply)} bytes'
        else:
            if records:
                conn.client.sendall(b''.join(records))
            note = f'{op} reply dropped'
        note += f' ({line} connection #{conn.number})'
        with self.lock:
            self.events.append(note)
        time.sleep(0.05)
        conn.close()
        return None


class Service:
    def __init__(self, work, db):
        self.work = work
        self.db = db
        self.tls = os.path.join(work, 'tls')
        self.record = os.path.join(work, 'requests.txt')
        self.port = 0
        self.proc = None

    def start(self):
        sandbox = os.path.join(BIN, 'acs-sandbox')
        out = open(os.path.join(self.work, 'service.out'), 'ab')
        self.proc = subprocess.Popen(
            [sandbox, 'serve', self.db, '--port', str(self.port), '--tls-dir', self.tls,
             '--login', LOGIN, '--password-env', PASS_ENV, '--record', self.record],
            stdout=subprocess.PIPE, stderr=out, stdin=subprocess.DEVNULL,
            start_new_session=True)
        first = self.proc.stdout.readline().decode()
        m = re.search(r':(\d+)/', first)
        if not m:
            raise RuntimeError(f'acs-sandbox serve did not start: {first!r}')
        self.port = int(m.group(1))

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=30)
        self.proc = None


class Site:
    """A sandbox database, its service behind the relay and two program folders."""

    def __init__(self, prefix):
        self.work = tempfile.mkdtemp(prefix=prefix)
        self.db = os.path.join(self.work, 'acs.db')
        self.csv = os.path.join(self.work, 'staff.csv')
        # Executables get names of their own, this site's too: one running instance is
        # allowed per file name, and sites may run side by side.
        tag = os.path.basename(self.work).rsplit('.', 1)[-1]
        self.folders = {'a': (os.path.join(self.work, 'a'), f'kximport-bs-{tag}-a'),
                        'b': (os.path.join(self.work, 'b'), f'kximport-bs-{tag}-b')}
        self.procs = {}
        folder_a = self.folders['a'][0]
        for folder, exe in self.folders.values():
            os.makedirs(folder)
            shutil.copy2(os.path.join(BIN, 'kximport'), os.path.join(folder, exe))
        subprocess.run([os.path.join(BIN, 'acs-sandbox'), 'init', self.db, '--sample',
                        '--settings', folder_a, '--tls-dir', os.path.join(self.work, 'tls')],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=120)
        shutil.copy2(os.path.join(folder_a, SETTINGS), os.path.join(self.folders['b'][0], SETTINGS))
        self.service = Service(self.work, self.db)
        self.service.start()
        self.relay = Relay(self.service.port, self.service.record)
        for folder, _ in self.folders.values():
            args = [os.path.join(BIN, 'kxsettings'), folder, '--set', f'FilePath={self.csv}',
                    '--set', 'HeadrLine=1', '--set', f'ServerURL=127.0.0.1:{self.relay.port}',
                    '--set', f'Login={LOGIN}', '--secret', 'Pass', '--from-env', PASS_ENV,
                    '--set', f'Service.CaFile={os.path.join(self.work, "tls", "ca.pem")}']
            for column, index in enumerate(MAPPING):
                args += ['--set', f'ComboInd.{column}={index}']
            subprocess.run(args, check=True, stdout=subprocess.DEVNULL, timeout=60)

    def settings(self, *pairs):
        for folder, _ in self.folders.values():
            args = [os.path.join(BIN, 'kxsettings'), folder]
            for pair in pairs:
                args += ['--set', pair]
            subprocess.run(args, check=True, stdout=subprocess.DEVNULL, timeout=60)

    def close(self):
        self.service.stop()

    def write_list(self, count):
        tmp = self.csv + '.new'
        with open(tmp, 'w', encoding='cp1251', newline='') as f:
            f.write('Фамилия;Имя;Телефон\r\n')
            for i in range(1, count + 1):
                f.write(';'.join(person(i)) + '\r\n')
        os.replace(tmp, self.csv)

    def query(self, sql, args=()):
        c = sqlite3.connect(self.db, timeout=60)
        try:
            return c.execute(sql, args).fetchall()
        finally:
            c.close()

    def scalar(self, sql, args=()):
        return self.query(sql, args)[0][0]

    def live(self):
        return self.scalar('SELECT count(*) FROM EMPLOYEE WHERE IsRemoved = 0')

    def counts(self):
        """Live employees, those with a phone row, those with key 1 in force, phones held
        by two or more live employees."""
        return (self.live(),
                self.scalar('SELECT count(*) FROM EMPLOYEE e WHERE e.IsRemoved = 0 AND EXISTS '
                            '(SELECT 1 FROM PhoneNumbers p WHERE p.EmployeeId = e._id)'),
                self.scalar('SELECT count(*) FROM EMPLOYEE e WHERE e.IsRemoved = 0 AND EXISTS '
                            '(SELECT 1 FROM AcsKey2EmployeeAssignment a WHERE a.EmployeeId = '
                            'e._id AND a.AssignmentModificationType = 0 AND '
                            'a.IndexNumberOfAssignedKey = 1)'),
                self.scalar('SELECT count(*) FROM (SELECT 1 FROM PhoneNumbers p JOIN EMPLOYEE e '
                            'ON e._id = p.EmployeeId WHERE e.IsRemoved = 0 '
                            'GROUP BY p.CityCode, p.Number HAVING count(DISTINCT e._id) > 1)'))

    def pending(self):
        n = 0
        for folder, _ in self.folders.values():
            d = os.path.join(folder, 'kximport-pending')
            if os.path.isdir(d):
                n += len(os.listdir(d))
        return n

    def start(self, which):
        folder, exe = self.folders[which]
        env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
        env.pop('DISPLAY', None)
        env.pop(PASS_ENV, None)  # the program reads its password from the settings
        proc = subprocess.Popen([os.path.join(folder, exe), '/-alvk'], cwd=folder, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        self.procs[which] = proc
        return proc

    def log_sizes(self):
        sizes = {}
        for folder, _ in self.folders.values():
            for name in os.listdir(folder):
                if name.endswith('_Log.txt'):
                    path = os.path.join(folder, name)
                    sizes[path] = os.path.getsize(path)
        return sizes

    def new_log_text(self, before):
        """The log text written since `before` (cp1251), every folder's, each headed by its
        folder's letter."""
        text = []
        for path, size in sorted(self.log_sizes().items()):
            with open(path, 'rb') as f:
                f.seek(before.get(path, 0))
                part = f.read().decode('cp1251', errors='replace')
            if part:
                text.append(f'== {os.path.basename(os.path.dirname(path))}/'
                            f'{os.path.basename(path)}\n{part}')
        return ''.join(text)


def finish(proc):
    try:
        return proc.wait(timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait(timeout=30)
        return 'hung'


def status_of(code):
    return f'killed({code})' if isinstance(code, int) and code < 0 else f'{code}'


def wait_for_live(site, proc, point):
    deadline = time.monotonic() + RUN_TIMEOUT
    while proc.poll() is None and time.monotonic() < deadline:
        if site.live() >= point:
            return True
        time.sleep(0.005)
    return False


def night(site, fault, half_point):
    """Runs one night with its fault; (exit status, seconds, note)."""
    t0 = time.monotonic()
    notes = []
    if fault == 'kill':
        proc = site.start('a')
        wait_for_live(site, proc, half_point)
        seen = site.live()
        if proc.poll() is None:
            proc.send_signal(signal.SIGKILL)
            status = f'killed({proc.wait(timeout=30)})'
            notes.append(f'killed at {seen} employees')
        else:
            status = status_of(proc.returncode)
            notes.append('ended before the kill point')
    elif fault == 'down':
        proc = site.start('a')
        wait_for_live(site, proc, half_point)
        # Stopped once it has answered a call: the sandbox writes a creation in several
        # commits, and a stop inside one leaves a half-made person no client could settle
        # (the case stop-in-creation shows that).
        stopped = []

        def stop():
            site.service.stop()
            stopped.append((time.monotonic(), site.live()))

        site.relay.arm('pass', 'ForceAssignAcsKeyForEmployee', on_reply=stop)
        status = status_of(finish(proc))
        site.relay.disarm()
        if stopped:
            notes.append(f'service stopped at {stopped[0][1]} employees')
            time.sleep(max(0.0, DOWN_SECONDS - (time.monotonic() - stopped[0][0])))
            site.service.start()
            notes.append(f'started again after {time.monotonic() - stopped[0][0]:.0f} s')
        else:
            notes.append('the run ended before the stop')
    elif fault in ('drop', 'cut'):
        proc = site.start('a')
        wait_for_live(site, proc, half_point)
        if fault == 'drop':
            site.relay.arm('drop', 'AddAcsEmployee')
        else:
            site.relay.arm('cut', 'ForceAssignAcsKeyForEmployee')
        status = status_of(finish(proc))
        if not site.relay.disarm():
            notes.append('the fault found no call to act on')
    elif fault == 'twin':
        pa, pb = site.start('a'), site.start('b')
        status = f'{status_of(finish(pa))}/{status_of(finish(pb))}'
    else:
        status = status_of(finish(site.start('a')))
    notes += site.relay.take_events()
    return status, time.monotonic() - t0, '; '.join(notes)


def final_checks(site, count):
    c = sqlite3.connect(site.db, timeout=60)
    c.execute('CREATE TEMP TABLE wanted (CityCode TEXT, Number TEXT, LastName TEXT, '
              'FirstName TEXT, PRIMARY KEY (CityCode, Number))')
    c.executemany('INSERT INTO wanted VALUES (?, ?, ?, ?)',
                  [phone_parts(i) + person(i)[:2] for i in range(1, count + 1)])

    def one(sql):
        return c.execute(sql).fetchone()[0]

    live = 'EMPLOYEE e WHERE e.IsRemoved = 0'
    holders = ('(SELECT count(DISTINCT e._id) FROM PhoneNumbers p JOIN EMPLOYEE e ON e._id = '
               'p.EmployeeId WHERE e.IsRemoved = 0 AND p.CityCode = w.CityCode AND '
               'p.Number = w.Number)')
    checks = [
        ('integrity', one('PRAGMA integrity_check'), 'ok'),
        ('people of the last list', one('SELECT count(*) FROM wanted'), count),
        ('listed phones without a live employee',
         one(f'SELECT count(*) FROM wanted w WHERE {holders} = 0'), 0),
        ('listed phones of more than one live employee',
         one(f'SELECT count(*) FROM wanted w WHERE {holders} > 1'), 0),
        ('live employees in all', one(f'SELECT count(*) FROM {live}'), count),
        ('employee rows in all (removed too)', one('SELECT count(*) FROM EMPLOYEE'), count),
        ('live employees without exactly one phone row',
         one(f'SELECT count(*) FROM {live} AND (SELECT count(*) FROM PhoneNumbers p '
             'WHERE p.EmployeeId = e._id) <> 1'), 0),
        ('phone rows in all', one('SELECT count(*) FROM PhoneNumbers'), count),
        ('listed people under another name',
         one('SELECT count(*) FROM wanted w JOIN PhoneNumbers p ON p.CityCode = w.CityCode '
             'AND p.Number = w.Number JOIN EMPLOYEE e ON e._id = p.EmployeeId '
             'WHERE e.IsRemoved = 0 AND (e.LastName IS NOT w.LastName OR '
             'e.FirstName IS NOT w.FirstName)'), 0),
        ('live employees without exactly one key in slot 1 in force',
         one(f'SELECT count(*) FROM {live} AND (SELECT count(*) FROM AcsKey2EmployeeAssignment a '
             'WHERE a.EmployeeId = e._id AND a.AssignmentModificationType = 0 '
             'AND a.IndexNumberOfAssignedKey = 1) <> 1'), 0),
        ('keys held by two',
         one('SELECT count(*) FROM (SELECT AcsKeyId FROM AcsKey2EmployeeAssignment '
             'WHERE AssignmentModificationType = 0 GROUP BY AcsKeyId HAVING count(*) > 1)'), 0),
        ('live employees without a PIN code',
         one(f"SELECT count(*) FROM {live} AND coalesce(e.PinCode, '') = ''"), 0),
        ('PIN codes of two live employees',
         one(f"SELECT count(*) FROM (SELECT e.PinCode FROM {live} AND coalesce(e.PinCode, '') "
             "<> '' GROUP BY e.PinCode HAVING count(*) > 1)"), 0),
    ]
    c.close()
    checks.append(('notes left in kximport-pending/', site.pending(), 0))
    return checks


def report_checks(checks, indent='  '):
    failed = 0
    for name, got, want in checks:
        ok = got == want
        failed += not ok
        print(f'{indent}{"ok  " if ok else "FAIL"} {name}: {got}' +
              ('' if ok else f' (want {want})'), flush=True)
    return failed


def night_line(site, n, fault, status, took, listed, note, logs):
    text = site.new_log_text(logs)
    extra = []
    critical = text.count('Критическая ошибка')
    if critical:
        extra.append(f'{critical} critical log lines')
    refused = text.count(REFUSED_TWIN)
    if refused:
        extra.append(f'{refused} refused as a twin')
    if not text:
        extra.append('no log written')
    note = '; '.join(([note] if note else []) + extra)
    with open(os.path.join(site.work, f'night-{n:02}.log'), 'w', encoding='utf-8') as f:
        f.write(text)
    live, phoned, keyed, dups = site.counts()
    print(f'{n:>5}  {fault:<15}  {status:<16}  {took:>6.1f}  {listed:>6}  {live:>5}  '
          f'{phoned:>6}  {keyed:>5}  {dups:>4}  {site.pending():>5}  {note}', flush=True)


HEAD = (f'{"night":>5}  {"fault":<15}  {"exit":<16}  {"took s":>6}  {"listed":>6}  '
        f'{"live":>5}  {"phoned":>6}  {"keyed":>5}  {"dups":>4}  {"notes":>5}  note')


def week():
    site = Site('kx-base-station-week.')
    print(f'folder: {site.work}')
    print(HEAD)
    try:
        for n, fault in enumerate(FAULTS, start=1):
            count = PER_NIGHT * n
            # LastUpdate is the end of the last good run, to whole seconds.
            time.sleep(1.1)
            site.write_list(count)
            logs = site.log_sizes()
            half = PER_NIGHT * (n - 1) + PER_NIGHT // 2
            status, took, note = night(site, fault, half)
            night_line(site, n, fault, status, took, count, note, logs)
        print('final checks:')
        failed = report_checks(final_checks(site, PER_NIGHT * len(FAULTS)))
    finally:
        site.close()
    print('verdict: ' + ('PASS' if not failed else f'FAIL ({failed} checks)'))
    return 1 if failed else 0


# The small cases: a fresh site, a short list, one run with the fault, then clean runs.
CASE_PEOPLE = 6


def case_run(site, n, label, listed, fault=None):
    time.sleep(1.1)
    site.write_list(listed)
    logs = site.log_sizes()
    t0 = time.monotonic()
    note = ''
    if fault in ('twin', 'twin-refused'):
        pa, pb = site.start('a'), site.start('b')
        status = f'{status_of(finish(pa))}/{status_of(finish(pb))}'
    else:
        helper = fault(site) if fault else None
        status = status_of(finish(site.start('a')))
        if helper:
            note = helper()
        elif fault and not site.relay.disarm():
            note = 'the fault found no call to act on'
    events = site.relay.take_events()
    note = '; '.join(([note] if note else []) + events)
    took = time.monotonic() - t0
    site.relay.refusing = False
    night_line(site, n, label, status, took, listed, note, logs)


def arm_drop_add(site):
    site.relay.arm('drop', 'AddAcsEmployee')


def arm_drop_second_add(site):
    # The second creation of the run: its line has carried calls before, unless every
    # changing call opens one of its own.
    site.relay.arm('drop', 'AddAcsEmployee', skip=1)


def arm_cut_add(site):
    site.relay.arm('cut', 'AddAcsEmployee')


def arm_kill_add(site):
    site.relay.arm('drop', 'AddAcsEmployee',
                   on_reply=lambda: site.procs['a'].send_signal(signal.SIGKILL))


def arm_key_refused(site):
    # The creation is answered; every request after it (the key first) is cut off by
    # the relay before it reaches the service.
    site.relay.arm('pass-then-refuse', 'AddAcsEmployee')


def arm_key_dropped(site):
    site.relay.arm('drop', 'ForceAssignAcsKeyForEmployee')


def stop_in_creation(site):
    # The service stopped the moment the first new person's row appears: inside the
    # sandbox's AddAcsEmployee, which writes the row, then its members, in commits of
    # their own. Started again 5 s later.
    done = []

    def watch():
        deadline = time.monotonic() + RUN_TIMEOUT
        while time.monotonic() < deadline and site.live() < 3:
            time.sleep(0.002)
        site.service.stop()
        done.append(site.query('SELECT LastName, coalesce(PinCode, \'\') FROM EMPLOYEE '
                               'e WHERE NOT EXISTS (SELECT 1 FROM PhoneNumbers p WHERE '
                               'p.EmployeeId = e._id)'))
        time.sleep(5)
        site.service.start()

    t = threading.Thread(target=watch)
    t.start()

    def finished():
        t.join()
        return f'service stopped with {done[0]} (name, PIN code) without a phone row'

    return finished


CASES = {
    'twin': ('two base-station importers at once', 'twin'),
    'twin-refused': ('two base-station importers at once, neither waiting for the other '
                     '(RunLockWait=0)', 'twin-refused'),
    'drop-add': ('the first AddAcsEmployee reply dropped', arm_drop_add),
    'drop-add-second': ('the second AddAcsEmployee reply dropped', arm_drop_second_add),
    'cut-add': ('the first AddAcsEmployee reply cut at half', arm_cut_add),
    'kill-add': ('kill -9 once the service created the employee, before its phone row',
                 arm_kill_add),
    'key-refused': ('the key assignment after the first creation fails by transport',
                    arm_key_refused),
    'key-dropped': ('the first key assignment\'s reply dropped (the service assigned it)',
                    arm_key_dropped),
    'stop-in-creation': ('the service stopped inside its first AddAcsEmployee',
                         stop_in_creation),
}
# Not in --case all: it finds the sandbox's creation in several commits, which no client
# can settle, as much as the program.
SANDBOX_CASES = {'stop-in-creation'}


def run_case(name):
    title, fault = CASES[name]
    site = Site(f'kx-base-station-case-{name}.')
    print(f'case {name}: {title}\nfolder: {site.work}')
    print(HEAD)
    try:
        if name == 'twin-refused':
            site.settings('RunLockWait=0')
        # Some people are there already: the first run's lookups and reads come first.
        case_run(site, 1, 'setup', 2)
        case_run(site, 2, name, 2 + CASE_PEOPLE, fault)
        case_run(site, 3, '-', 2 + CASE_PEOPLE)
        case_run(site, 4, '-', 2 + CASE_PEOPLE)
        failed = report_checks(final_checks(site, 2 + CASE_PEOPLE))
    finally:
        site.close()
    print(f'case {name}: ' + ('PASS' if not failed else f'FAIL ({failed} checks)'), flush=True)
    return failed


def main():
    global BIN
    parser = argparse.ArgumentParser(description='A week of base-station nights.')
    parser.add_argument('--bin', default=os.path.join(ROOT, 'build/debug/bin'),
                        help='folder of kximport, acs-sandbox and kxsettings')
    parser.add_argument('--case', choices=sorted(CASES) + ['all'],
                        help='a small before/after case instead of the week')
    args = parser.parse_args()
    BIN = os.path.abspath(args.bin)
    if not os.environ.get(PASS_ENV):
        os.environ[PASS_ENV] = secrets.token_urlsafe(18)
    if not args.case:
        return week()
    failed = 0
    for name in (sorted(set(CASES) - SANDBOX_CASES) if args.case == 'all' else [args.case]):
        failed += bool(run_case(name))
        print()
    print('verdict: ' + ('PASS' if not failed else f'FAIL ({failed} cases)'))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
