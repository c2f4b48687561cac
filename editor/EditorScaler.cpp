#include "EditorScaler.h"

#include <BinaryData.h>

EditorScaler::EditorScaler()
    : background (juce::ImageFileFormat::loadFrom (BinaryData::background_jpg, (size_t) BinaryData::background_jpgSize))
{
}

EditorScaler::~EditorScaler() = default;

void EditorScaler::paint (juce::Graphics& g)
{
    g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

// The children keep the canvas bounds the editor gave them once.
void EditorScaler::resized() {}
