"""The classes whose layout the Windows layout tables pin, in the order the tables list them: the
interfaces that cross the boundary, the counted bases and the by-value types, and the Base
classes a host's Base must lay out as ours does. Shared by windows/layout_table_mingw.py and
windows/layout_table_msvc.py, so that both flavours' tables pin the same classes.
"""
PINNED = [
    "IQuorLongCnnProxyService", "VLongCnnServiceStub", "VLongCnnRequestListener",
    "VBeLongCnnRequestCallback", "VLongCnnStub", "VLongCnnListener", "VLongCnnEvtCallback",
    "VLongCnnInstProxy", "SinkRefCountedBase", "TaskRunnerRef", "LongCnnGuid",
    "base::TaskRunner", "base::subtle::RefCountedThreadSafeBase", "base::internal::LockImpl",
] + ["SinkRefCounted<%s>" % name for name in (
    "VLongCnnStub", "VLongCnnServiceStub", "VLongCnnRequestListener", "VLongCnnListener",
    "VBeLongCnnRequestCallback", "VLongCnnInstProxy", "VLongCnnEvtCallback")]
