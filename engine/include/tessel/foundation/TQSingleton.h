#pragma once

// Base of the engine's process-wide objects: the constructor names the instance,
// the destructor forgets it. Each specialisation's pointer is defined once, in the
// engine library, so every module of the process sees the same instance.
template <typename T>
class CTQSingleton {
protected:
    static T* s_pSingleton;

public:
    CTQSingleton() { s_pSingleton = static_cast<T*>(this); }
    ~CTQSingleton() { s_pSingleton = nullptr; }
    CTQSingleton(const CTQSingleton&) = delete;
    CTQSingleton& operator=(const CTQSingleton&) = delete;
};
