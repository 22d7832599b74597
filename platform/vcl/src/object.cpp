#include "System.hpp"

TObject::~TObject() = default;
