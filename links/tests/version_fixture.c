// A resource-only fixture DLL.
