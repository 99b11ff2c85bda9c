"""What the tests, the demo and the benchmarks share to run the program from
outside: the stream and directory servers on 127.0.0.1, a private desktop
(Xvfb, session and accessibility bus, a null sound sink), the accessibility
reader, sound checks and the handling of child processes.

Found through PYTHONPATH=<repository>/tests, which CTest, scripts/demo and
bench/run set:  from harness.desktop import Desktop
"""
