"""What a screen reader hears from a program while it runs: the texts inserted into its objects.

Start it before the program, so that the program knows from its start that someone listens.
"""

import json
import subprocess
import threading

from desktop import SCREEN_READER, START_TIMEOUT, STEP_TIMEOUT, SYSTEM_PYTHON, _die_with_parent, wait_until


class Announcements:
    def __init__(self, desktop, program_name):
        self.heard = []
        self._ready = threading.Event()
        with open(desktop.workdir / "screenreader.log", "ab") as err:
            self.process = subprocess.Popen(
                [SYSTEM_PYTHON, str(SCREEN_READER), "--watch", program_name], env=desktop.tool_env,
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=err, preexec_fn=_die_with_parent,
            )
        desktop.processes.append(self.process)  # stopped with the desktop
        threading.Thread(target=self._read, daemon=True).start()
        wait_until("the screen reader to listen", self._ready.is_set, START_TIMEOUT)

    def _read(self):
        for line in self.process.stdout:
            event = json.loads(line)
            if event.get("ready"):
                self._ready.set()
            else:
                self.heard.append(event)

    def wait_for(self, object_name, text, timeout=STEP_TIMEOUT):
        """Waits until the text was heard inserted into the object of that name; returns the events."""
        return wait_until(
            f"{text!r} announced in {object_name!r}",
            lambda: [e for e in self.heard if e["name"] == object_name and e["text"] == text],
            timeout, seen=lambda: self.heard,
        )
