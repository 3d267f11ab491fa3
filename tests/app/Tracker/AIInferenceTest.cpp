#include "Source/Tracker/AIModelFile.h"
#include "Source/Tracker/ModelInputBitmap.h"
#include "Source/Tracker/OnnxInputDescription.h"
#include "Source/Tracker/OpenCvInference.h"
#include "common/app/TestFrames.h"
#include "common/app/AppLogSession.h"
#include "common/files/ScratchFolder.h"
#include "AIModelTestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Corvane {
namespace {

using corvane::test::AIModelPath;
using corvane::test::ReadBytes;

// The generator's test image (64 x 64 BGRA) as a captured frame.
std::shared_ptr<Graphics::IBitmap> TestImage(int size) {
    const std::vector<uint8_t> bytes = ReadBytes(AIModelPath("detector_" + std::to_string(size) + "_input.bgra"));
    auto buffer = Graphics::PixelBuffer::Create(size, size, Graphics::PixelFormat::BGRA);
    for (int y = 0; y < size; ++y) {
        std::memcpy(buffer->Row(y), bytes.data() + static_cast<std::size_t>(y) * size * 4, static_cast<std::size_t>(size) * 4);
    }
    return corvane::test::BitmapOf(buffer);
}

TEST(AIModelFile, EncipheredModelIsDecipheredInMemoryToThePlainModel) {
    const auto enciphered = AIModelFile::ReadFile(AIModelPath("detector_64.model"));
    ASSERT_TRUE(enciphered);
    const auto plain = AIModelFile::DecryptModel(*enciphered, corvane::test::TestModelSettings("detector_64.onnx"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, ReadBytes(AIModelPath("detector_64.onnx")));
}

TEST(AIModelFile, RejectsWhatCannotBeAWholeModel) {
    const auto settings = corvane::test::TestModelSettings("detector_64.onnx");
    const auto enciphered = *AIModelFile::ReadFile(AIModelPath("detector_64.model"));

    std::vector<uint8_t> notBlockAligned(enciphered.begin(), enciphered.end() - 3);
    EXPECT_FALSE(AIModelFile::DecryptModel(notBlockAligned, settings));

    // Block-aligned but shorter than the plain model: never read past what was deciphered.
    std::vector<uint8_t> shortened(enciphered.begin(), enciphered.begin() + 1024);
    EXPECT_FALSE(AIModelFile::DecryptModel(shortened, settings));
    EXPECT_FALSE(AIModelFile::DecryptModel({}, settings));

    // The length is a setting: without one the whole deciphered content is the model.
    AIModelSettings whole = settings;
    whole.plainLength = 0;
    const auto plain = AIModelFile::DecryptModel(shortened, whole);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->size(), 1024u);
}

TEST(AIModelFile, MissingOrEmptyFilesGiveNothing) {
    corvane::test::ScratchFolder folder;
    EXPECT_FALSE(AIModelFile::ReadFile(""));
    EXPECT_FALSE(AIModelFile::ReadFile(folder / "absent"));
    corvane::test::ScratchFolder::write(folder / "empty", "");
    EXPECT_FALSE(AIModelFile::ReadFile(folder / "empty"));
    corvane::test::ScratchFolder::write(folder / "model", "0123456789abcdef");
    const auto viaUrl = AIModelFile::ReadFile("file://" + (folder / "model"));
    ASSERT_TRUE(viaUrl);
    EXPECT_EQ(viaUrl->size(), 16u);
}

TEST(AIModelFile, WrongKeyGivesBytesThatNoEngineLoads) {
    auto settings = corvane::test::TestModelSettings("detector_64.onnx");
    settings.key[0] ^= 0xff;
    const auto plain = AIModelFile::DecryptModel(*AIModelFile::ReadFile(AIModelPath("detector_64.model")), settings);
    ASSERT_TRUE(plain);
    OpenCvInference engine;
    EXPECT_FALSE(engine.Init(plain->data(), plain->size(), 0));
}

TEST(OnnxInputDescription, ReadsTheDeclaredInputShape) {
    const auto model = ReadBytes(AIModelPath("detector_64.onnx"));
    OnnxInputDescription description;
    ASSERT_TRUE(OnnxInputDescription::Read(model.data(), model.size(), "input", description));
    EXPECT_EQ(description.dimensions, (std::vector<int64_t>{1, 3, 64, 64}));
    EXPECT_EQ(description.elementType, OnnxInputDescription::kFloat);
    EXPECT_FALSE(OnnxInputDescription::Read(model.data(), model.size(), "other", description));
    const uint8_t garbage[] = {0xff, 0xff, 0xff};
    EXPECT_FALSE(OnnxInputDescription::Read(garbage, sizeof garbage, "input", description));
}

TEST(OpenCvInference, DecodesConfidenceAndCoordinatesAsTheGeneratorComputedThem) {
    const auto plain = AIModelFile::DecryptModel(*AIModelFile::ReadFile(AIModelPath("detector_64.model")),
                                                 corvane::test::TestModelSettings("detector_64.onnx"));
    ASSERT_TRUE(plain);
    corvane::test::RunOpenCvOnCallingThreadUnderSanitizer();
    OpenCvInference engine;
    ASSERT_TRUE(engine.Init(plain->data(), plain->size(), 0));
    EXPECT_EQ(engine.GetModelInputWidth(), 64u);
    EXPECT_EQ(engine.GetModelInputHeight(), 64u);
    EXPECT_EQ(engine.GetModelChannelCount(), 3u);
    EXPECT_FALSE(engine.ModelInputTypeIsFloat16());

    auto input = std::make_shared<ModelInputBitmap>(64, 64);
    ASSERT_TRUE(input->DrawFrom(*TestImage(64)));
    engine.SetInput(input);
    const AIResult result = engine.Run();

    const auto reference = corvane::test::ReadReference("detector_64_reference.txt");
    ASSERT_EQ(reference.size(), 16u);
    ASSERT_EQ(result.detections.size(), reference.size());
    for (std::size_t index = 0; index < reference.size(); ++index) {
        SCOPED_TRACE(index);
        const auto& [score, x, y, w, h] = reference[index];
        const AIDetection& detection = result.detections[index];
        EXPECT_NEAR(detection.score, score, 1e-4);
        // A value within rounding of a whole pixel may truncate to either side of it.
        EXPECT_NEAR(detection.left, static_cast<int>((x - w / 2) * 64), 1);
        EXPECT_NEAR(detection.top, static_cast<int>((y - h / 2) * 64), 1);
        EXPECT_NEAR(detection.right, static_cast<int>((x + w / 2) * 64), 1);
        EXPECT_NEAR(detection.bottom, static_cast<int>((y + h / 2) * 64), 1);
        EXPECT_EQ(detection.classIndex, 0);
        EXPECT_FALSE(detection.unassigned);
    }
    EXPECT_GE(result.preProcessMs, 0.0);
    EXPECT_GT(result.inferenceMs, 0.0);
    EXPECT_FALSE(result.error);
}

// A model declaring an input larger than any frame the detector is given is refused with a log
// line before OpenCV allocates for it (65536 x 65536 floats would not even fit its sizes).
TEST(OpenCvInference, ModelsWithAnInputLargerThanTheDetectorCanUseAreRefused) {
    corvane::test::RunOpenCvOnCallingThreadUnderSanitizer();
    corvane::test::ScratchFolder folder;
    corvane::test::AppLogSession log(folder.path());
    for (const int size : {1025, 20000, 65536}) {
        SCOPED_TRACE(size);
        const auto model = ReadBytes(AIModelPath("input_" + std::to_string(size) + ".onnx"));
        ASSERT_FALSE(model.empty());
        OpenCvInference engine;
        EXPECT_FALSE(engine.Init(model.data(), model.size(), 0));
        const std::string line = "[OpenCvInference.Init] Model input " + std::to_string(size) + "x" +
                                 std::to_string(size) + " is larger than the 1024x1024 the detector can use";
        EXPECT_NE(corvane::test::ScratchFolder::read(folder / "log.txt").find(line), std::string::npos);
        // A refused engine runs nothing.
        engine.SetInput(std::make_shared<ModelInputBitmap>(8, 8));
        EXPECT_TRUE(engine.Run().detections.empty());
    }
    const auto largest = ReadBytes(AIModelPath("input_1024.onnx"));
    OpenCvInference engine;
    EXPECT_TRUE(engine.Init(largest.data(), largest.size(), 0));
    EXPECT_EQ(engine.GetModelInputWidth(), 1024u);
}

TEST(OpenCvInference, OutputsWithoutFourCoordinatesPerScoreGiveNoDetection) {
    const auto model = ReadBytes(AIModelPath("mismatch.onnx"));
    corvane::test::RunOpenCvOnCallingThreadUnderSanitizer();
    OpenCvInference engine;
    ASSERT_TRUE(engine.Init(model.data(), model.size(), 0));
    auto input = std::make_shared<ModelInputBitmap>(32, 32);
    engine.SetInput(input);
    const AIResult result = engine.Run();
    EXPECT_TRUE(result.detections.empty());
    EXPECT_FALSE(result.error);
}

TEST(OpenCvInference, DecodeTakesBoxIFromCoordinateEntries4ITo4IPlus3) {
    const float confidence[] = {0.9f, 0.5f, 0.25f};
    // Binary fractions, so that the boxes are whole pixels exactly.
    const float coordinates[] = {0.5f, 0.5f, 0.5f, 0.25f,  0.25f, 0.75f, 0.125f, 0.25f,  0.875f, 0.125f, 0.25f, 0.25f};
    std::vector<AIDetection> detections;
    ASSERT_TRUE(OpenCvInference::Decode(confidence, 3, coordinates, 12, 128, 256, detections));
    ASSERT_EQ(detections.size(), 3u);
    const int expected[3][4] = {{32, 96, 96, 160}, {24, 160, 40, 224}, {96, 0, 128, 64}};
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(detections[index].left, expected[index][0]);
        EXPECT_EQ(detections[index].top, expected[index][1]);
        EXPECT_EQ(detections[index].right, expected[index][2]);
        EXPECT_EQ(detections[index].bottom, expected[index][3]);
        EXPECT_FLOAT_EQ(detections[index].score, confidence[index]);
    }
    const float fiveScores[5] = {};
    const float sixteenCoordinates[16] = {};
    EXPECT_FALSE(OpenCvInference::Decode(fiveScores, 5, sixteenCoordinates, 16, 100, 100, detections));
    EXPECT_TRUE(detections.empty());
}

struct SquareCase {
    int width;
    int height;
};

class ModelInputSquare : public ::testing::TestWithParam<SquareCase> {};

// The frame is red outside its centred square and green inside: the model input must be green
// to its edges.
TEST_P(ModelInputSquare, DrawsTheCentredSquareOverTheWholeInput) {
    const auto [width, height] = GetParam();
    auto buffer = corvane::test::SolidBuffer(width, height, corvane::test::Bgra(255, 0, 0));
    const int side = std::min(width, height);
    const int x = (width - side) / 2;
    const int y = (height - side) / 2;
    corvane::test::FillRect(*buffer, x, y, x + side, y + side, corvane::test::Bgra(0, 255, 0));
    ModelInputBitmap input(320, 320);
    ASSERT_TRUE(input.DrawFrom(*corvane::test::BitmapOf(buffer)));
    const auto& pixels = input.Pixels();
    for (const auto& [px, py] : {std::pair{0, 0}, {319, 0}, {0, 319}, {319, 319}, {160, 160}}) {
        SCOPED_TRACE(std::to_string(px) + "," + std::to_string(py));
        const uint8_t* pixel = pixels.data() + (static_cast<std::size_t>(py) * 320 + px) * 4;
        EXPECT_EQ(pixel[0], 0);    // blue
        EXPECT_EQ(pixel[1], 255);  // green
        EXPECT_EQ(pixel[2], 0);    // red
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, ModelInputSquare,
                         ::testing::Values(SquareCase{1920, 1080}, SquareCase{1080, 1920}, SquareCase{700, 700},
                                           SquareCase{1024, 576}));

}  // namespace
}  // namespace Corvane
