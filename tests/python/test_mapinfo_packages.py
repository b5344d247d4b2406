"""Failed steps of the table and MapInfo module inits (fresh processes, the testing build's injected
faults): each raises its own ImportError, a failing submodule's error stands for its parents, the
static fields named like built-ins (`open`, `close`) and the type named `None` are installed
through the same steps, and the next import builds the whole tree."""

import pytest

from support import check_failed_step_then_retry, module_error, type_error

FORMATS = "zorvik.gis.common.formats"
GDB = FORMATS + ".gdbtable"
MI = FORMATS + ".mapinfo"
GO = MI + ".graphicalobjects"
IC = MI + ".interchangeformat"
ST = MI + ".styling"
TF = MI + ".tabformat"
MP = TF + ".map"

FAULTS = [
    # the package inits: a child that cannot be made or added, the package's own path
    ("-1003:" + ST, module_error(-1003, ST)),
    ("-1002:" + IC, module_error(-1002, MI, IC)),
    ("-1002:" + MP, module_error(-1002, TF, MP)),
    ("-1022:" + TF, module_error(-1022, TF)),
    ("-1022:" + GDB, module_error(-1022, GDB)),
    # readying, building, marking and adding
    ("-1015:%s.GdbTableRowWriter" % GDB, type_error(-1015, GDB + ".GdbTableRowWriter")),
    ("-1015:%s.IGraphcialObjectsFile" % MI, type_error(-1015, MI + ".IGraphcialObjectsFile")),
    ("-1013:%s.UnitId" % MI, type_error(-1013, MI + ".UnitId")),
    ("-1013:%s.MifTokenType" % IC, type_error(-1013, IC + ".MifTokenType")),
    ("-1014:%s.MapObjectTypeCodes" % MP, type_error(-1014, MP, MP + ".MapObjectTypeCodes")),
    ("-1017:%s.MidReader" % IC, type_error(-1017, IC + ".MidReader")),
    ("-1018:%s.DatReader" % TF, type_error(-1018, TF + ".DatReader")),
    ("-1016:%s.MapCoordinatesSection" % MP, type_error(-1016, MP + ".MapCoordinatesSection")),
    ("-1021:%s.Symbol" % ST, type_error(-1021, ST + ".Symbol")),
    ("-1014:%s.Brush" % ST, type_error(-1014, ST, ST + ".Brush")),
    ("-1014:%s.None" % GO, type_error(-1014, GO, GO + ".None")),
    # the static fields: their own error, nothing stacked on it
    ("-1020:%s.MifToken.open" % IC, type_error(-1020, IC + ".MifToken", "open")),
    ("-1020:%s.MifToken.newline" % IC, type_error(-1020, IC + ".MifToken", "newline")),
    ("-1020:%s.None.instance" % GO, type_error(-1020, GO + ".None", "instance")),
    ("-1020:%s.MapHeaderConst.HEADER_OBJECT_SIZES" % MP, type_error(-1020, MP + ".MapHeaderConst",
                                                                    "HEADER_OBJECT_SIZES")),
    ("-1020:%s.MapBlockTypes.RAW_BIN" % MP, type_error(-1020, MP + ".MapBlockTypes", "RAW_BIN")),
    ("-1020:%s.MapInfoSizes.SEGMENT_HEADER450" % MI, type_error(-1020, MI + ".MapInfoSizes", "SEGMENT_HEADER450")),
    ("-1020:%s.GdbShapeFieldDescription.unknown_srs_string" % GDB,
     type_error(-1020, GDB + ".GdbShapeFieldDescription", "unknown_srs_string")),
]


@pytest.mark.parametrize("fault, error", FAULTS, ids=[f for f, _ in FAULTS])
def test_failed_init_step_then_retry(run_scenario, fault, error):
    check_failed_step_then_retry(run_scenario, fault, error)
