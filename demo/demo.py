"""Demo against the stand-in platform: the traced start of the .NET host inside Python, then the
main road of the package (demo/road.py): open a layer with a driver, iterate and index its
features, read an attribute, set options, save, dispose, with what crossed the boundary.

Usage: python3 demo/demo.py BUILD_DIR
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    env = dict(os.environ)
    env.update({
        "NETCORE_WRAPPER_NETCORE_DIR_zorvik": os.path.join(build, "standin", "runtime"),
        "NETCORE_WRAPPER_ASSEMBLY_DIR_zorvik": os.path.join(build, "standin", "assemblies"),
        "PYTHONPATH": os.pathsep.join([build, os.path.join(build, "standin", "python")]),
    })
    start = ("import zorvik.gis as gis; print(); "
             "print('imported', gis.__name__, 'from', gis.__file__); "
             "print('VERSION', gis.VERSION, 'compatible:', gis.VERSION > gis._BACKWARD_COMPATIBILITY_THRESHOLD)")
    print("$ COREHOST_TRACE=1 python3 -c 'import zorvik.gis'")
    sys.stdout.flush()
    rc = subprocess.call([sys.executable, "-c", start], env=dict(env, COREHOST_TRACE="1"))
    if rc:
        return rc
    print()
    print("$ python3 demo/road.py   # .NET answers scripted in the stand-in")
    sys.stdout.flush()
    return subprocess.call([sys.executable, os.path.join(HERE, "road.py")], env=env)


if __name__ == "__main__":
    sys.exit(main())
