#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the editor puts each control on the 570 x 1104 panel, in design units (pixels of the
    full-size background). The artwork prints its legends around these boxes and the preview
    lays the strips into them, so both read them from here.
*/
namespace PanelLayout
{
inline constexpr int panelWidth = 570;
inline constexpr int panelHeight = 1104;

struct Box
{
    float x, y, w, h;

    juce::Rectangle<float> toRectangle() const { return { x, y, w, h }; }
    float centreX() const { return x + w * 0.5f; }
    float centreY() const { return y + h * 0.5f; }
};

//==============================================================================
inline constexpr Box bypass { 2, 1058, 49, 42 };
inline constexpr Box phase { 51, 1060, 45, 38 };
inline constexpr Box sideChain { 99, 1060, 48, 38 };
inline constexpr Box sub { 150, 1060, 65, 38 };
inline constexpr Box oversampling { 218, 1060, 45, 38 };
inline constexpr Box oversamplingType { 266, 1060, 56, 38 };
inline constexpr Box hammer { 325, 1060, 45, 38 };
inline constexpr Box abSwitch { 373, 1060, 77, 38 };
inline constexpr Box copy { 452, 1060, 53, 38 };

inline constexpr Box presetBar { 2.85f, 6, 564.3f, 552 };
inline constexpr Box settings { 520, 6, 46, 38 };

inline constexpr Box attack { 47, 594, 124, 150 };
inline constexpr Box release { 399, 594, 124, 150 };
inline constexpr Box output { 399, 787, 124, 150 };
inline constexpr Box input { 47, 787, 124, 150 };
inline constexpr Box ratio { 106, 453, 423, 87 };
inline constexpr Box scHpf { 106, 959, 423, 87 };
inline constexpr Box mix { 223, 697, 124, 150 };

inline constexpr Box ioMeter { 45, 145, 482, 256 };
inline constexpr Box grMeter { 26, 76, 500, 57 };

/** A turning knob's frame is square and sits at the top of its box. */
inline constexpr float knobSize = 124.0f;

//==============================================================================
/** Step labels of the two stepped selectors and the quick-value buttons over them. */
inline const juce::StringArray ratioLabels { "1.5", "2.5", "4", "7", "10", "20", "40" };
inline const juce::StringArray scHpfLabels { "OFF", "10", "20", "30", "50", "70", "80", "130", "220", "350" };

inline constexpr float ratioQuickFractions[] { 0.08f, 0.2f, 0.33f, 0.46f, 0.58f, 0.71f, 0.835f };
inline constexpr float scHpfQuickFractions[] { 0.07f, 0.17f, 0.25f, 0.335f, 0.425f, 0.51f, 0.595f, 0.677f, 0.765f, 0.852f };

/** The quick-value button over step `index` of the ratio selector, relative to the selector's
    frame, at full panel size. */
inline juce::Rectangle<float> ratioQuickButton (int index)
{
    const auto x = (int) (ratio.x + ratio.w * ratioQuickFractions[index]);
    const auto y = (int) (ratio.y + ratio.h * 0.6f);
    const auto w = (int) ((float) panelWidth * 20.0f / 285.0);
    const auto h = (int) ((float) panelHeight * 15.0f / 552.0);
    return { (float) x - ratio.x, (float) y - ratio.y, (float) w, (float) h };
}

/** The same for the side-chain high-pass selector. */
inline juce::Rectangle<float> scHpfQuickButton (int index)
{
    const auto units = (index == 0 || index == 9) ? 20.0f : (index == 1 ? 15.0f : 17.5f);
    const auto x = (int) (scHpf.x + scHpf.w * scHpfQuickFractions[index]);
    const auto y = (int) (scHpf.y + scHpf.h * 0.55f);
    const auto w = (int) ((float) panelWidth * units / 285.0);
    const auto h = (int) ((float) panelHeight * 17.5f / 552.0);
    return { (float) x - scHpf.x, (float) y - scHpf.y, (float) w, (float) h };
}
} // namespace PanelLayout
