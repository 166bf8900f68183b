// CObject: the root of the MFC class tree. The suite's MFC keeps it to what the programs need:
// a virtual destructor (objects are deleted through base pointers) and no copying.
//
// Runtime classes are C++'s own: there is no CRuntimeClass, DECLARE_DYNAMIC or IsKindOf. Code
// that must know whether an object is of a class asks dynamic_cast, which is always right and
// needs no macro in every class:
//   if (auto* list = dynamic_cast<CScanListCtrl*>(GetDlgItem(1231))) ...
// Nothing is serialised or created by class name, so the rest of MFC's runtime-class machinery
// has no user.
#pragma once

class CObject {
 public:
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
  virtual ~CObject() = default;

 protected:
  CObject() = default;
};
