"""Child processes of a test: started in a session of their own, ended by
their own process id (the group, so what they spawned goes with them), and
the one-line handshake by which a server says where it listens."""
import os
import signal
import subprocess
import time


def end_group(proc, grace=3.0):
    """Ends a process we started in its own session, with whatever it spawned."""
    if proc is None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


def end_process(proc, grace=3.0):
    """Ends one process we started, by its pid: TERM, then KILL."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def read_line_from_fd(fd, timeout, what, proc=None):
    """The first line written to fd (stripped); RuntimeError when none comes
    within timeout, the writer closes it, or proc ends first."""
    deadline = time.monotonic() + timeout
    data = b""
    os.set_blocking(fd, False)
    while time.monotonic() < deadline:
        try:
            chunk = os.read(fd, 4096)
        except BlockingIOError:
            chunk = None
        if chunk:
            data += chunk
            if b"\n" in data:
                return data.split(b"\n", 1)[0].decode().strip()
        elif chunk == b"" or (proc is not None and proc.poll() is not None):
            break
        time.sleep(0.01)
    raise RuntimeError("%s did not start" % what)


def start_with_address_line(cmd, what, timeout=15, **kw):
    """Starts cmd in a session of its own; "{fd}" in cmd becomes the number of
    a pipe on which it writes one line, its address. Returns (process, line)."""
    read_fd, write_fd = os.pipe()
    kw.setdefault("stdout", subprocess.DEVNULL)
    kw.setdefault("stderr", subprocess.DEVNULL)
    proc = subprocess.Popen([c.replace("{fd}", str(write_fd)) for c in cmd], pass_fds=(write_fd,),
                            start_new_session=True, **kw)
    os.close(write_fd)
    try:
        return proc, read_line_from_fd(read_fd, timeout, what, proc)
    except BaseException:
        end_group(proc)
        raise
    finally:
        os.close(read_fd)
