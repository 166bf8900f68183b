"""Commands that run a Windows program in the build's Wine session from a host-side test, with
the locale and environment the test chooses (ZYN_WINE_RUN names the session's run script)."""
import os
import shlex


def wine_command(args, lang='zh_CN.UTF-8', env=None):
    run = shlex.split(os.environ['ZYN_WINE_RUN'])  # .../scripts/wine-run.sh BUILD_DIR
    session = os.path.join(os.path.dirname(run[0]), 'wine-session.sh')
    build = run[1]
    exports = ''.join(f'export {k}={shlex.quote(v)}; ' for k, v in (env or {}).items())
    script = (f'{shlex.quote(session)} {shlex.quote(build)} ensure && '
              f'eval "$({shlex.quote(session)} {shlex.quote(build)} env)" && '
              f'export LANG={shlex.quote(lang)}; {exports}exec wine "$@"')
    return ['bash', '-c', script, 'wine'] + list(args)
