"""Demo: a traced start of the .NET host inside Python, against the stand-in platform.

Usage: python3 demo/demo.py BUILD_DIR
"""
import os
import subprocess
import sys
import textwrap


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    env = dict(os.environ)
    env.update({
        "COREHOST_TRACE": "1",
        "NETCORE_WRAPPER_NETCORE_DIR_zorvik": os.path.join(build, "standin", "runtime"),
        "NETCORE_WRAPPER_ASSEMBLY_DIR_zorvik": os.path.join(build, "standin", "assemblies"),
        "PYTHONPATH": os.pathsep.join([build, os.path.join(build, "standin", "python")]),
    })
    script = textwrap.dedent("""
        import zorvik.gis as gis
        print()
        print("imported", gis.__name__, "from", gis.__file__)
        print("VERSION", gis.VERSION, "threshold", gis._BACKWARD_COMPATIBILITY_THRESHOLD)
        print("compatible:", gis.VERSION > gis._BACKWARD_COMPATIBILITY_THRESHOLD)
        print("pyinstaller hook dirs:")
        for d in gis.get_pyinstaller_hook_dirs():
            print("   ", d)
        from zorvik.gis._wrpgen import _interop, _generic
        common = [n for n in vars(_interop) if not n.startswith("__")]
        generic = [n for n in vars(_generic) if not n.startswith("__")]
        print("common wrapper types:", ", ".join(common))
        print("generic wrapper types:", len(generic), "e.g.", ", ".join(generic[:3]))
    """)
    print("$ COREHOST_TRACE=1 python3 -c 'import zorvik.gis'")
    sys.stdout.flush()
    return subprocess.call([sys.executable, "-c", script], env=env)


if __name__ == "__main__":
    sys.exit(main())
