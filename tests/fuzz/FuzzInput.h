// Reads typed values off the front of a fuzzer's byte string; past the end every read gives 0,
// so a short input is still a complete (if dull) test case.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    std::size_t remaining() const { return size_ - pos_; }

    std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        take(&v, sizeof v);
        return v;
    }
    float f32() {
        float v = 0;
        take(&v, sizeof v);
        return v;
    }
    double f64() {
        double v = 0;
        take(&v, sizeof v);
        return v;
    }
    // Up to maxLength raw bytes, the length chosen by the input.
    std::string bytes(std::size_t maxLength) {
        std::size_t n = u8();
        if (maxLength > 255) n = (n << 8) | u8();
        if (n > maxLength) n %= maxLength + 1;
        if (n > remaining()) n = remaining();
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }
    // A float that is often one of the values hosts get wrong.
    float interestingFloat() {
        static const float kSpecial[] = {0.0f,
                                         -0.0f,
                                         1.0f,
                                         -1.0f,
                                         0.5f,
                                         1e-45f,
                                         1e38f,
                                         -1e38f,
                                         3.4028235e38f,
                                         1e8f,
                                         -1e8f,
                                         2147483648.0f,
                                         -2147483904.0f,
                                         0.49999997f,
                                         99.95f,
                                         9.995f,
                                         __builtin_inff(),
                                         -__builtin_inff(),
                                         __builtin_nanf("")};
        std::uint8_t pick = u8();
        if (pick < sizeof kSpecial / sizeof kSpecial[0]) return kSpecial[pick];
        return f32();
    }

private:
    void take(void* out, std::size_t n) {
        std::size_t k = n < remaining() ? n : remaining();
        std::memcpy(out, data_ + pos_, k);
        pos_ += k;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace fuzz
