#!/usr/bin/env python3
"""Checks that `nm -D --defined-only` of the device library lists exactly
its 16 entry points and nothing else."""

import subprocess
import sys

EXPECTED = {
    "RWDEFOpenDevice", "RWDEFCloseDevice", "RWDEFGetDeviceNameAndVersion", "RWDEFGetDeviceInfo",
    "RWDEFGetEventInfo", "RWDEFGetEventBusInfo", "RWDEFGetEventChannelInfo", "RWDEFGetEventControllerInfo",
    "RWDEFGetEventNoteInfo", "RWDEFSetAudioInfo", "RWDEFLaunchPanelApp", "RWDEFIsPanelAppLaunched",
    "RWDEFQuitPanelApp", "RWDEFIsCloseOK", "RWDEFIdle", "RWDEFDriveAudio",
}

output = subprocess.run(["nm", "-D", "--defined-only", sys.argv[1]], check=True, capture_output=True,
                        text=True).stdout
names = {line.split()[-1] for line in output.splitlines() if line.strip()}
if names != EXPECTED:
    print("missing:", sorted(EXPECTED - names))
    print("extra:", sorted(names - EXPECTED))
    sys.exit(1)
print("exactly the 16 entry points")
