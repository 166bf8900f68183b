#include "FCFileLoaderChain.h"

FCFileLoaderChain::~FCFileLoaderChain() {
  m_prototypes.clear();
  m_instances.clear();
}

void FCFileLoaderChain::Add(I_FCFileLoader* loader) {
  if (loader) m_prototypes.emplace_back(loader);
}

I_FCFileLoader* FCFileLoaderChain::FindLoader(BOOL isDirectory, LPCWSTR baseName, LPCWSTR extension) const {
  for (const auto& prototype : m_prototypes)
    if (prototype->CanOpen(isDirectory, baseName, extension)) return prototype.get();
  return nullptr;
}

I_FCFileLoader* FCFileLoaderChain::CreateInstance(I_FCFileLoader* prototype) {
  if (!prototype) return nullptr;
  m_instances.emplace_back(prototype->Clone());
  return m_instances.back().get();
}
