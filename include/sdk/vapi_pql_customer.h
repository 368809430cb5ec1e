#pragma once

#include "sdk/VapiTypes.h"

class vapi_pql_customer {
public:
    // The picture-quality customer object of a window (0 main, 1 sub).
    static vapi_pql_customer* GetInstance(int window);

private:
    explicit vapi_pql_customer(int window) : m_window(window) {}
    [[maybe_unused]] int m_window;  // which window the object serves; the substitute keeps no state
};
