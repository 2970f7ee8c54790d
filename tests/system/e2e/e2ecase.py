"""The test case base of the desktop suites, and their common main."""

import os
import sys
import unittest

from desktop import Desktop
from peers import Listener, Peer
from windows import Client

BIN_DIR = None


class DesktopCase(unittest.TestCase):
    """Starts a desktop in the locale the case names (None: the test starts its own)."""

    LOCALE = "C.UTF-8"

    def setUp(self):
        result = self._outcome.result
        self._problems_before = len(result.failures) + len(result.errors)
        if self.LOCALE:
            self.start_desktop(self.LOCALE)

    def start_desktop(self, locale, **options):
        self.desktop = Desktop(BIN_DIR, locale=locale, **options)
        self.desktop.start()
        self.addCleanup(self.stop_desktop)

    def stop_desktop(self):
        if self._failed():
            # The screen as it was when the test failed, beside the test's other output.
            picture = f"{os.getcwd()}/failed-{self.id().split('.')[-1]}.png"
            try:
                self.desktop.screenshot(picture)
                print(f"\nscreen at the failure: {picture}")
            except Exception as error:  # the X server may be what failed
                print(f"\nno screenshot: {error}")
            for name in ("server", "client"):
                print(f"\n--- output of {name} ---\n" + self.desktop.log_of(name))
        self.desktop.stop()

    def _failed(self):
        result = self._outcome.result
        return len(result.failures) + len(result.errors) > self._problems_before

    def peer(self, port, host="127.0.0.1"):
        peer = Peer.connect(port, host)
        self.addCleanup(peer.close)
        return peer

    def connected_client(self):
        """A client window connected to a plain listener of the test's: the client, the server's end."""
        listener = Listener()
        self.addCleanup(listener.close)
        client = Client.start(self.desktop)
        client.connect_to(listener.port)
        server_end = listener.accept()
        self.addCleanup(server_end.close)
        return client, server_end


def main():
    """Usage: <suite>.py BIN_DIR [unittest arguments]. Exits 77 when every test was skipped."""
    global BIN_DIR
    BIN_DIR = sys.argv.pop(1)
    result = unittest.main(module="__main__", verbosity=2, exit=False).result
    if result.testsRun and len(result.skipped) == result.testsRun:
        sys.exit(77)  # ctest shows the suite as skipped, not passed
    sys.exit(0 if result.wasSuccessful() else 1)
