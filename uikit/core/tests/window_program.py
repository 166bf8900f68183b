"""Running the toolkit's window test programs from their host scripts:

    with window_program.run("uikit_skin_window") as program:
        line = program.stdout.readline() ...
    window_program.finish(program, failures)

run() starts BUILD/bin/<name>.exe under the build's Wine session with the sample skins' root
(full/) as its first argument, then the given arguments; leaving the block asks it to quit (a line on its input) and waits for
it. finish() adds a failure for a non-zero exit code and ends the script with the failures."""
import contextlib
import os
import subprocess
import sys


@contextlib.contextmanager
def run(name, arguments=()):
    build = os.environ["ZYN_BINARY_DIR"]
    wine_run = os.environ["ZYN_WINE_RUN"].split()
    samples = "Z:" + os.path.join(build, "uikit", "samples", "full").replace("/", "\\")
    program = subprocess.Popen(wine_run + [os.path.join(build, "bin", name + ".exe"), samples] + list(arguments),
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        yield program
        program.stdin.write(b"quit\n")
        program.stdin.flush()
    finally:
        program.stdin.close()
        program.wait(timeout=60)


def finish(program, failures):
    if program.returncode != 0:
        failures.append(f"the window program ended with {program.returncode}")
    if failures:
        sys.exit("\n".join(failures))
