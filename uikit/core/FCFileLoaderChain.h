#pragma once
// The loader kinds the toolkit knows (one prototype of each, in the order added) and the
// loader instances cloned from them for the skin entries; the chain owns both.
#include <memory>
#include <vector>

#include "FCFileLoader.h"

class FCFileLoaderChain {
 public:
  FCFileLoaderChain() = default;
  // Deletes every prototype, then every instance.
  ~FCFileLoaderChain();
  FCFileLoaderChain(const FCFileLoaderChain&) = delete;
  FCFileLoaderChain& operator=(const FCFileLoaderChain&) = delete;

  // Appends a prototype, which the chain owns from then on.
  void Add(I_FCFileLoader* loader);
  // The first prototype that reads the folder entry; null when none does.
  I_FCFileLoader* FindLoader(BOOL isDirectory, LPCWSTR baseName, LPCWSTR extension) const;
  // A clone of the prototype, owned by the chain; null for a null prototype.
  I_FCFileLoader* CreateInstance(I_FCFileLoader* prototype);

 private:
  std::vector<std::unique_ptr<I_FCFileLoader>> m_prototypes;
  std::vector<std::unique_ptr<I_FCFileLoader>> m_instances;
};
