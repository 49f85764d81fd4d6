"""The set-up script leaves the machine's services as they were: its own list
has none, its service handling disables and stops what a package brings, and
an install quiets only what it enabled itself, also after a run that was
killed, and that no other user can hold its lock (run against stand-ins for
dpkg-query, apt-get, systemctl and update-rc.d, with a policy-rc.d of the
test's own)."""
import os
import shutil
import signal
import stat
import subprocess
import tempfile
import time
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


# A machine in files under $STATE: "missing-<package>" for a package not
# installed, "files-<package>" for the files an installed one lists,
# "enabled-<unit>" and "running-<unit>" for a unit's state. Installing a
# package enables its unit, as its maintainer script does, and asks the
# policy-rc.d whether the unit may start; with "kill-run" present, the run
# that installs is killed (SIGKILL) once the unit is enabled; with "hold-run"
# present, the install says "holding" and waits until "hold-run" is gone.
MACHINE = {
    "dpkg-query": 'case "$1" in -W) [ -e "$STATE/missing-$3" ] || printf "install ok installed" ;; '
    '-L) shift; for p; do cat "$STATE/files-$p" 2>/dev/null; done ;; esac',
    "apt-get": 'echo "apt-get $*" >> "$STATE/log"; [ "$1" = install ] || exit 0; shift; '
    'for p; do case $p in -*) ;; *) rm -f "$STATE/missing-$p"; touch "$STATE/enabled-$p.service"; '
    '"$TARSEL_POLICY_RC_D" "$p.service" start; echo $? > "$STATE/policy-said" ;; esac; done; '
    '[ ! -e "$STATE/kill-run" ] || kill -KILL $PPID; [ ! -e "$STATE/hold-run" ] || touch "$STATE/holding"; '
    'while [ -e "$STATE/hold-run" ]; do sleep 0.05; done',
    "systemctl": 'echo "systemctl $*" >> "$STATE/log"; unit=$(eval echo \\${$#}); case "$1" in '
    'is-enabled) [ -e "$STATE/enabled-$unit" ] && echo enabled || echo disabled ;; '
    'is-active) [ -e "$STATE/running-$unit" ] ;; disable) rm -f "$STATE/enabled-$unit" ;; '
    'stop) rm -f "$STATE/running-$unit" ;; esac',
    "update-rc.d": 'echo "update-rc.d $*" >> "$STATE/log"',
    "sudo": 'exec "$@"',
}


def write_scripts(folder, scripts, mode=stat.S_IRWXU):
    for name, body in scripts.items():
        path = os.path.join(folder, name)
        with open(path, "w") as script:
            script.write("#!/bin/sh\n" + body + "\n")
        os.chmod(path, mode)


class InstallDeps(unittest.TestCase):
    def run_script(self, *args, env=None, user=()):
        return subprocess.run([*user, "bash", SCRIPT, *args], capture_output=True, text=True, env=env, timeout=120)

    # The machine of stand-ins in `folder`: its environment, and the makers
    # and test of its state files.
    def machine(self, folder):
        state = os.path.join(folder, "state")
        fakes = os.path.join(folder, "bin")
        os.mkdir(state)
        os.mkdir(fakes)
        write_scripts(fakes, MACHINE)
        env = dict(os.environ, PATH=fakes + os.pathsep + os.environ["PATH"], STATE=state,
                   TARSEL_POLICY_RC_D=os.path.join(folder, "policy-rc.d"),
                   TARSEL_INSTALL_DEPS_STATE=os.path.join(folder, "deps"))

        def put(name, text=""):
            with open(os.path.join(state, name), "w") as file:
                file.write(text)

        return env, put, lambda name: os.path.exists(os.path.join(state, name))

    @unittest.skipUnless(os.geteuid() == 0, "the script takes the test's places only in a run started as root")
    def test_an_install_quiets_only_what_it_enabled_also_after_a_killed_run(self):
        with tempfile.TemporaryDirectory() as folder:
            env, put, has = self.machine(folder)
            state = env["STATE"]
            policy = env["TARSEL_POLICY_RC_D"]

            # An argument apt-get would take as an option run as root is refused before anything is done.
            put("missing-testmaild")
            for args in (("testmaild", "-oDpkg::Pre-Invoke::=x"), ("--check", "-oX"), ("--quiet-services", "--a")):
                self.assertEqual(self.run_script(*args, env=env).returncode, 2, args)
            self.assertEqual(sorted(os.listdir(folder)) + os.listdir(state), ["bin", "state", "missing-testmaild"])

            def own_policy():
                if not os.path.exists(policy):
                    return False
                with open(policy) as text:
                    return "Written by tools/install-deps.sh" in text.read()

            def log():
                with open(os.path.join(state, "log")) as calls:
                    return calls.read()

            # The administrator's own server, enabled and running; a mail
            # server the run is to install.
            for package in ("testftpd", "testmaild"):
                put("files-" + package, "/lib/systemd/system/%s.service\n/usr/sbin/%s\n" % (package, package))
            put("enabled-testftpd.service")
            put("running-testftpd.service")
            put("missing-testmaild")
            run = self.run_script("testftpd", "testmaild", env=env)
            self.assertEqual(run.returncode, 0, run.stderr)
            with open(os.path.join(state, "policy-said")) as said:
                self.assertEqual(said.read(), "101\n", "a service could start while installing")
            self.assertFalse(os.path.exists(policy))
            self.assertIn("systemctl disable --quiet testmaild.service\n", log())
            self.assertFalse(has("enabled-testmaild.service"))
            self.assertTrue(has("enabled-testftpd.service") and has("running-testftpd.service"))
            self.assertNotRegex(log(), r"(disable|stop).*testftpd")
            # The administrator's server is none of the script's business.
            check = self.run_script("--check", "testftpd", "testmaild", env=env)
            self.assertEqual((check.returncode, check.stdout), (0, ""))

            # A second run while one installs waits for it and leaves its
            # policy-rc.d alone.
            put("missing-testmaild")
            put("hold-run")
            first = subprocess.Popen(["bash", SCRIPT, "testmaild"], env=env, stdout=subprocess.DEVNULL)
            second = None
            try:
                while not has("holding"):
                    self.assertIsNone(first.poll(), "the first run ended before it installed")
                    time.sleep(0.02)
                second = subprocess.Popen(["bash", SCRIPT, "testmaild"], env=env, stdout=subprocess.PIPE,
                                          text=True)
                self.assertTrue(second.stdout.readline().startswith(
                    "Waiting for tools/install-deps.sh run %d (started " % first.pid))
                self.assertNotIn("left by a killed", self.run_script("--check", env=env).stdout)
                self.assertTrue(own_policy(), "the live run's policy-rc.d was removed")
            finally:
                # Both runs end inside the folder they use, whatever failed.
                if has("hold-run"):
                    os.remove(os.path.join(state, "hold-run"))
                ended = []
                for process in (first, second):
                    if process is None:
                        continue
                    try:
                        process.communicate(timeout=60)
                    except subprocess.TimeoutExpired:
                        process.kill()
                        process.communicate()
                    ended.append(process.returncode)
            self.assertEqual(ended, [0, 0])
            self.assertFalse(os.path.exists(policy) or has("enabled-testmaild.service"))

            # Killed while installing: its policy-rc.d forbids every start
            # until the next run, and the check says so.
            put("missing-testmaild")
            put("kill-run")
            killed = self.run_script("testmaild", env=env)
            self.assertEqual(killed.returncode, -9, killed.stderr)
            self.assertTrue(has("enabled-testmaild.service"))
            check = self.run_script("--check", env=env)
            self.assertEqual(check.returncode, 1)
            self.assertEqual(check.stdout.splitlines()[0], "testmaild.service enabled")
            self.assertIn(policy + " left by a killed", check.stdout)
            os.remove(os.path.join(state, "kill-run"))
            again = self.run_script(env=env)
            self.assertEqual(again.returncode, 0, again.stderr)
            self.assertFalse(os.path.exists(policy))
            self.assertFalse(has("enabled-testmaild.service"), "the killed run's service stayed enabled")
            self.assertTrue(has("enabled-testftpd.service") and has("running-testftpd.service"))
            check = self.run_script("--check", "testmaild", env=env)
            self.assertEqual((check.returncode, check.stdout), (0, ""))

            # The system's own policy-rc.d is neither replaced nor removed.
            with open(policy, "w") as own:
                own.write("#!/bin/sh\nexit 101\n")
            put("missing-testmaild")
            self.assertEqual(self.run_script("testmaild", env=env).returncode, 0)
            with open(policy) as own:
                self.assertEqual(own.read(), "#!/bin/sh\nexit 101\n")
            self.assertEqual(self.run_script("--check", env=env).returncode, 0)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"), "acting as another user needs root")
    def test_no_other_user_can_hold_the_lock_and_the_check_sees_a_leftover_whatever_holds_it(self):
        nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        holders = []

        def hold(lock, *user):
            holder = subprocess.Popen([*user, "flock", lock, "sh", "-c", "echo held; exec sleep 600"],
                                      stdout=subprocess.PIPE, text=True, start_new_session=True)
            holders.append(holder)
            self.assertEqual(holder.stdout.readline(), "held\n")

        with tempfile.TemporaryDirectory() as folder:
            os.chmod(folder, 0o755)
            env, put, has = self.machine(folder)
            deps = env["TARSEL_INSTALL_DEPS_STATE"]
            lock = os.path.join(deps, "lock")
            # An earlier version's state folder: writable by all, its lock 0644
            # held by another user, who also left a link where the run writes.
            os.mkdir(deps)
            os.chmod(deps, 0o777)
            with open(lock, "w"):
                os.chmod(lock, 0o644)
            with open(os.path.join(folder, "kept"), "w") as kept:
                kept.write("kept")
            os.symlink(os.path.join(folder, "kept"), os.path.join(deps, "installed.new"))
            os.lchown(os.path.join(deps, "installed.new"), 65534, 65534)
            try:
                hold(lock, *nobody)
                put("missing-testmaild")
                run = self.run_script("testmaild", env=env)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertIn("Making %s writable by root alone" % deps, run.stdout)
                self.assertFalse(has("missing-testmaild"))
                for path, mode in ((deps, 0o755), (lock, 0o600)):
                    info = os.lstat(path)
                    self.assertEqual((info.st_uid, stat.S_IMODE(info.st_mode)), (0, mode), path)
                with open(os.path.join(folder, "kept")) as kept:
                    self.assertEqual(kept.read(), "kept")
                tried = subprocess.run([*nobody, "flock", "-n", lock, "true"], capture_output=True, text=True)
                self.assertNotEqual(tried.returncode, 0)
                self.assertIn("Permission denied", tried.stderr)

                # A killed run's policy-rc.d is reported though the lock is held.
                put("missing-testmaild")
                put("kill-run")
                self.assertEqual(self.run_script("testmaild", env=env).returncode, -9)
                hold(lock)
                check = self.run_script("--check", env=env)
                self.assertEqual(check.returncode, 1)
                self.assertIn(env["TARSEL_POLICY_RC_D"] + " left by a killed", check.stdout)
            finally:
                for holder in holders:
                    os.killpg(holder.pid, signal.SIGKILL)
                    holder.communicate()

            # Another user's run ignores the knobs that name root's places, refuses
            # what is no package name before it asks sudo, and re-runs without the knobs.
            calls = tempfile.mkdtemp(dir=folder)
            os.chmod(calls, 0o777)
            sudo = '{ echo "$*"; env; } > %s/sudo' % calls
            write_scripts(os.path.join(folder, "bin"), dict(MACHINE, sudo=sudo), 0o755)
            ignored = self.run_script(env=env, user=nobody)  # the killed run's policy-rc.d would ask for root
            self.assertEqual((ignored.returncode, os.listdir(calls)), (0, []), ignored.stderr)
            self.assertIn("TARSEL_POLICY_RC_D ignored", ignored.stderr)
            put("missing-testmaild")
            for args in (("testmaild", "-oDpkg::Pre-Invoke::=true"), ("--check", "--", "testmaild")):
                refused = self.run_script(*args, env=env, user=nobody)
                self.assertEqual((refused.returncode, os.listdir(calls)), (2, []), args)
            self.assertEqual(self.run_script("testmaild", env=env, user=nobody).returncode, 0)
            with open(os.path.join(calls, "sudo")) as asked:
                self.assertEqual(asked.readline(), "-- bash %s testmaild\n" % SCRIPT)
                self.assertNotRegex(asked.read(), "TARSEL_(POLICY_RC_D|INSTALL_DEPS_STATE)=")

            # A state folder that is a link or another user's is refused.
            os.rename(deps, deps + ".old")
            for owner in (0, 65534):
                os.symlink(deps + ".old", deps) if owner == 0 else os.mkdir(deps)
                os.lchown(deps, owner, owner)
                refused = self.run_script("testmaild", env=env)
                self.assertEqual(refused.returncode, 1)
                self.assertIn("%s is not a folder of root's" % deps, refused.stderr)
                os.remove(deps) if owner == 0 else os.rmdir(deps)

    def test_leaves_no_service_enabled_or_running(self):
        listed = self.run_script("--check")
        self.assertEqual(listed.returncode, 0, "a listed package's service is live:\n" + listed.stdout)
        self.assertEqual(listed.stdout, "")

        with tempfile.TemporaryDirectory() as folder:
            write_scripts(folder, FAKES)
            log = os.path.join(folder, "log")
            env = dict(os.environ, PATH=folder + os.pathsep + os.environ["PATH"], LOG=log)
            self.assertEqual(self.run_script("--quiet-services", "fakeftpd", env=env).returncode, 0)
            with open(log) as calls:
                text = calls.read()
            self.assertIn("systemctl disable --quiet fakeftpd.service\n", text)
            self.assertIn("update-rc.d fakeftpd disable\n", text)


if __name__ == "__main__":
    unittest.main()
