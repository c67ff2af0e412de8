# Sources compiled on their own rather than in a unity batch: each defines a
# file-local name (a log tag, a colour, a small helper) that another source of
# its library also defines, and the two would clash in one batch. A new clash
# shows as a redefinition error in a Unity/unity_*_cxx.cxx file: rename the
# file-local name, or add the file here.
set(QV_UNITY_SKIP
)
