#!/usr/bin/python3
"""Debian's Orca (/usr/bin/orca, Orca 43), with its arguments, started even
while another Orca runs elsewhere on the machine.

Orca refuses to start when any process named "orca" of the same user runs
anywhere (it asks pgrep), though each test gives its Orca a display, session
bus and accessibility bus of its own. Only that check is left out; Orca runs
as it always does.
"""
import runpy
import sys

orca = runpy.run_path("/usr/bin/orca", run_name="orca_alone")
main = orca["main"]
main.__globals__["otherOrcas"] = lambda: []
sys.exit(main())
