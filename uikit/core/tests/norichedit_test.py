"""The markup renderer without RICHED20.DLL: runs uikit_norichedit_tests.exe in the build's Wine
session with the library disabled for that process (riched20=d added to the session's
WINEDLLOVERRIDES, which the session's environment sets)."""
import os
import subprocess
import sys


def main():
    build = os.environ["ZYN_BINARY_DIR"]
    session = os.path.join(os.environ["ZYN_SOURCE_DIR"], "scripts", "wine-session.sh")
    program = os.path.join(build, "bin", "uikit_norichedit_tests.exe")
    subprocess.run([session, build, "ensure"], check=True)
    script = ('eval "$("$0" "$1" env)"; export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;riched20=d"; '
              'exec wine "$2"')
    result = subprocess.run(["bash", "-c", script, session, build, program], timeout=120)
    if result.returncode != 0:
        sys.exit(f"uikit_norichedit_tests ended with {result.returncode}")


if __name__ == "__main__":
    main()
