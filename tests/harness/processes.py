"""Child processes of a test: started in a session of their own, ended by
their own process id (the group, so what they spawned goes with them), and
the one-line handshake by which a server says where it listens."""
import os
import signal
import subprocess

from harness.waiting import wait_for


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
    read = {"data": b"", "line": None}
    os.set_blocking(fd, False)

    def line_or_end():
        try:
            chunk = os.read(fd, 4096)
        except BlockingIOError:
            chunk = None
        if chunk:
            read["data"] += chunk
            if b"\n" in read["data"]:
                read["line"] = read["data"].split(b"\n", 1)[0].decode().strip()
                return True
        return chunk == b"" or (proc is not None and proc.poll() is not None)
    wait_for(line_or_end, timeout, 0.01)
    if read["line"] is None:
        raise RuntimeError("%s did not start" % what)
    return read["line"]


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
