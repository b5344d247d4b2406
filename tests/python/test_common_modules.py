"""The module inits of the zorvik.gis.common tree: what each module holds in the order its init adds
it (children first, then the enumerations, then the class types), __package__ and __path__, and
the failures of a step of the WKB, WKT, XML and IO inits (fresh processes): the step's own error
under the import's, no parent wrapping it, and a whole tree at the next import."""

import pytest

from support import check_failed_step_then_retry, module_error, type_error

COMMON = "zorvik.gis.common"
FORMATS = COMMON + ".formats"

# attributes of each module in the order its init adds them (the module's own dunder entries apart)
ADDED = {
    COMMON + ".io": ["ByteOrder", "BinaryDataReader", "BinaryDataWriter", "BomStream", "BufferingReadStream",
                     "EventableStream", "IndexableStreamReader", "OutputBuffer", "TextIndex",
                     "XmlReplacedStreamReader"],
    FORMATS + ".wkb": ["EWkbFlags", "WkbByteOrder", "WkbType"],
    FORMATS + ".wkt": ["WktTokenType", "WktCompositeValue", "WktDateTime", "WktKeyword", "WktNumber", "WktString",
                       "WktToken", "WktTokenizer", "WktValue", "WktWriter", "WktWriterOptions"],
    FORMATS + ".xml": ["PurifyingXmlReader", "TrackingXmlReader", "XmlIndex", "XmlIndex2", "XmlName",
                       "XmlNamespacesBuilder", "XmlQualifiedNamespace", "XmlReaderExtensions"],
}
CHILDREN = {COMMON: ["formats", "io"], FORMATS: ["dbase", "gdbtable", "mapinfo", "wkb", "wkt", "xml"]}
# what the packages add after their children
OWN = {
    COMMON: ["Quadrant", "AbstractPathInternal", "AbstractPathInternalExtensions", "BezierCurve", "BinaryConverter",
             "BoundingBox", "BoundingRectangle", "CharsetResolver", "CircularArc", "Coordinate", "Ellipse",
             "EllipticArc", "Ensure", "GlobOptions", "IdSequence", "LocalFilePath", "MatrixTransformation",
             "NumberOperations", "Rectangle", "SingleStreamPath", "Size", "StringOperations"],
    FORMATS: ["DelayedReadWriteStream"],
}
ADDED[FORMATS + ".dbase"] = ["DBase", "DBaseException", "DBaseField", "DBaseOptions"]


def added(module):
    """The names the init added, in order: the module's dict without the entries that module
    creation and the import system make."""
    return [k for k in vars(module) if not (k.startswith("__") and k.endswith("__"))]


@pytest.mark.parametrize("name", sorted(ADDED))
def test_leaf_modules_add_enumerations_then_classes(clr, name):
    import importlib
    m = importlib.import_module(name)
    expected = ADDED[name]
    assert added(m) == expected
    assert m.__package__ == name.rpartition(".")[0] and not hasattr(m, "__path__")


@pytest.mark.parametrize("name", sorted(CHILDREN))
def test_packages_add_their_children_first(clr, name):
    import importlib
    m = importlib.import_module(name)
    names = added(m)
    assert names == CHILDREN[name] + OWN[name]
    for child in CHILDREN[name]:
        assert getattr(m, child).__name__ == name + "." + child
    assert m.__package__ == name and m.__path__ == []
    own = list(vars(m))
    assert own.index("__path__") > own.index(names[-1])  # set last


CASES = [
    # a failing child: the parent adds nothing of its own to the child's error
    ("-1003:zorvik.gis.common.formats.xml", module_error(-1003, "zorvik.gis.common.formats.xml")),
    ("-1003:zorvik.gis.common.io", module_error(-1003, "zorvik.gis.common.io")),
    ("-1013:zorvik.gis.common.formats.wkt.WktTokenType",
     type_error(-1013, "zorvik.gis.common.formats.wkt.WktTokenType")),
    ("-1014:zorvik.gis.common.formats.wkb.WkbType",
     type_error(-1014, "zorvik.gis.common.formats.wkb", "zorvik.gis.common.formats.wkb.WkbType")),
    ("-1015:zorvik.gis.common.io.OutputBuffer", type_error(-1015, "zorvik.gis.common.io.OutputBuffer")),
    ("-1016:zorvik.gis.common.formats.wkt.WktToken", type_error(-1016, "zorvik.gis.common.formats.wkt.WktToken")),
    ("-1017:zorvik.gis.common.formats.wkt.WktCompositeValue",
     type_error(-1017, "zorvik.gis.common.formats.wkt.WktCompositeValue")),
    ("-1018:zorvik.gis.common.formats.xml.XmlIndex2", type_error(-1018, "zorvik.gis.common.formats.xml.XmlIndex2")),
    ("-1021:zorvik.gis.common.io.BinaryDataWriter", type_error(-1021, "zorvik.gis.common.io.BinaryDataWriter")),
    ("-1014:zorvik.gis.common.io.ByteOrder",
     type_error(-1014, "zorvik.gis.common.io", "zorvik.gis.common.io.ByteOrder")),
    ("-1022:zorvik.gis.common.formats.wkt", module_error(-1022, "zorvik.gis.common.formats.wkt")),
]


@pytest.mark.parametrize("fault, error", CASES, ids=[c[0] for c in CASES])
def test_failed_step_then_retry(run_scenario, fault, error):
    check_failed_step_then_retry(run_scenario, fault, error)
