// Finds which products of the signature file are installed on this machine.
#pragma once

#include <vector>

#include "AVCheckApi.h"
#include "ProductLibrary.h"

// One record per product, in the library's order; those not installed only when listAll is set.
std::vector<AVCheckProductRecord> DetectProducts(const std::vector<ProductSignature>& products,
                                                 bool listAll);
