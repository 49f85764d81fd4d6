"""The set-up script leaves no service enabled or running: its own list has
none, and its service handling disables and stops what a package brings
(run against stand-ins for dpkg-query, systemctl and update-rc.d)."""
import os
import stat
import subprocess
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "install-deps.sh")

FAKES = {
    # One installed package, "fakeftpd", with a unit and an init script.
    "dpkg-query": 'case "$1" in -W) printf "install ok installed" ;; '
    '-L) printf "/lib/systemd/system/fakeftpd.service\\n/etc/init.d/fakeftpd\\n/usr/sbin/fakeftpd\\n" ;; esac',
    "systemctl": 'echo "systemctl $*" >> "$LOG"; case "$1" in '
    'is-enabled) [ -e "$LOG.disabled" ] && echo disabled || echo enabled ;; '
    'disable) touch "$LOG.disabled" ;; is-active) exit 3 ;; esac',
    "update-rc.d": 'echo "update-rc.d $*" >> "$LOG"',
    "sudo": 'exec "$@"',
}


class InstallDeps(unittest.TestCase):
    def run_script(self, *args, env=None):
        return subprocess.run(["bash", SCRIPT, *args], capture_output=True, text=True, env=env, timeout=120)

    def test_leaves_no_service_enabled_or_running(self):
        listed = self.run_script("--check")
        self.assertEqual(listed.returncode, 0, "a listed package's service is live:\n" + listed.stdout)
        self.assertEqual(listed.stdout, "")

        with tempfile.TemporaryDirectory() as folder:
            for name, body in FAKES.items():
                path = os.path.join(folder, name)
                with open(path, "w") as script:
                    script.write("#!/bin/sh\n" + body + "\n")
                os.chmod(path, stat.S_IRWXU)
            log = os.path.join(folder, "log")
            env = dict(os.environ, PATH=folder + os.pathsep + os.environ["PATH"], LOG=log)
            before = self.run_script("--check", "fakeftpd", env=env)
            self.assertEqual((before.returncode, before.stdout), (1, "fakeftpd.service enabled\n"))
            self.assertEqual(self.run_script("--quiet-services", "fakeftpd", env=env).returncode, 0)
            with open(log) as calls:
                text = calls.read()
            self.assertIn("systemctl disable --quiet fakeftpd.service\n", text)
            self.assertIn("update-rc.d fakeftpd disable\n", text)
            after = self.run_script("--check", "fakeftpd", env=env)
            self.assertEqual((after.returncode, after.stdout), (0, ""))


if __name__ == "__main__":
    unittest.main()
