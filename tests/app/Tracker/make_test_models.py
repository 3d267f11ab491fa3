#!/usr/bin/python3
"""Builds the detector models that the AI tests and benchmarks use, into a folder of the build tree.

For each size S: "detector_S.onnx" (input "input" 1x3xSxS float, RGB in 0..1; outputs "confidence"
[1, N] and "coordinates" [1, 4N], N = (S/16)^2, all values through a sigmoid), "detector_S.model"
(the same bytes enciphered with AES-256-CBC under the test key and IV, zero-padded to whole blocks),
"detector_S_input.bgra" (an SxS test image, 4 bytes per pixel in B, G, R, A order) and
"detector_S_reference.txt" (one line per detection: confidence, x, y, w, h, as the model computes
them for that image, here with numpy). Also "mismatch.onnx", whose outputs hold 5 scores and 16
coordinates, and "input_S.onnx" for S in 1024, 1025, 20000 and 65536: the same graph declaring an
SxS input. Weights are deterministic; nothing is downloaded.
"""
import pathlib
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

TEST_KEY = bytes(range(32))
TEST_IV = bytes(range(100, 116))
CHANNELS = [3, 16, 32, 64, 64]


def weights(rng, out_channels, in_channels, k):
    scale = 1.0 / np.sqrt(in_channels * k * k)
    return (rng.standard_normal((out_channels, in_channels, k, k)) * scale).astype(np.float32)


def conv(x, w, b, stride, pad):
    n, c, h, wd = x.shape
    o, _, k, _ = w.shape
    xp = np.pad(x, ((0, 0), (0, 0), (pad, pad), (pad, pad)))
    oh = (h + 2 * pad - k) // stride + 1
    ow = (wd + 2 * pad - k) // stride + 1
    cols = np.empty((c * k * k, oh * ow), dtype=np.float64)
    row = 0
    for ci in range(c):
        for ky in range(k):
            for kx in range(k):
                cols[row] = xp[0, ci, ky:ky + stride * oh:stride, kx:kx + stride * ow:stride].reshape(-1)
                row += 1
    out = w.reshape(o, -1).astype(np.float64) @ cols + b.astype(np.float64)[:, None]
    return out.reshape(1, o, oh, ow)


def detector(size, rng):
    nodes, inits = [], []
    x = "input"
    params = []
    for layer in range(4):
        w = weights(rng, CHANNELS[layer + 1], CHANNELS[layer], 3)
        b = (rng.standard_normal(CHANNELS[layer + 1]) * 0.1).astype(np.float32)
        params.append((w, b, 2, 1, True))
        inits += [numpy_helper.from_array(w, f"w{layer}"), numpy_helper.from_array(b, f"b{layer}")]
        nodes.append(helper.make_node("Conv", [x, f"w{layer}", f"b{layer}"], [f"c{layer}"], kernel_shape=[3, 3],
                                      strides=[2, 2], pads=[1, 1, 1, 1]))
        nodes.append(helper.make_node("Relu", [f"c{layer}"], [f"r{layer}"]))
        x = f"r{layer}"
    head_w = weights(rng, 5, 64, 1) * 2.0
    head_b = (rng.standard_normal(5) * 0.5).astype(np.float32)
    params.append((head_w, head_b, 1, 0, False))
    grid = size // 16
    count = grid * grid
    inits += [numpy_helper.from_array(head_w, "wh"), numpy_helper.from_array(head_b, "bh"),
              numpy_helper.from_array(np.array([1, 5, count], dtype=np.int64), "shape3"),
              numpy_helper.from_array(np.array([1, count], dtype=np.int64), "shapeConfidence"),
              numpy_helper.from_array(np.array([1, 4 * count], dtype=np.int64), "shapeCoordinates")]
    nodes += [
        helper.make_node("Conv", [x, "wh", "bh"], ["head"], kernel_shape=[1, 1]),
        helper.make_node("Sigmoid", ["head"], ["heads"]),
        helper.make_node("Reshape", ["heads", "shape3"], ["flat"]),
        helper.make_node("Transpose", ["flat"], ["perDetection"], perm=[0, 2, 1]),
        helper.make_node("Split", ["perDetection"], ["score", "box"], axis=2, split=[1, 4]),
        helper.make_node("Reshape", ["score", "shapeConfidence"], ["confidence"]),
        helper.make_node("Reshape", ["box", "shapeCoordinates"], ["coordinates"]),
    ]
    graph = helper.make_graph(
        nodes, "detector",
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, size, size])],
        [helper.make_tensor_value_info("confidence", TensorProto.FLOAT, [1, count]),
         helper.make_tensor_value_info("coordinates", TensorProto.FLOAT, [1, 4 * count])],
        inits)
    return graph, params


def reference(params, image_rgb):
    x = image_rgb.astype(np.float64)
    for w, b, stride, pad, relu in params:
        x = conv(x, w, b, stride, pad)
        if relu:
            x = np.maximum(x, 0.0)
    x = 1.0 / (1.0 + np.exp(-x))
    return x.reshape(5, -1).T  # one row per detection: confidence, x, y, w, h


def test_image(size):
    yy, xx = np.mgrid[0:size, 0:size]
    b = (xx * 255 // max(size - 1, 1)).astype(np.uint8)
    g = (yy * 255 // max(size - 1, 1)).astype(np.uint8)
    r = (((xx // 8 + yy // 8) % 2) * 200 + 30).astype(np.uint8)
    a = np.full((size, size), 255, dtype=np.uint8)
    return np.stack([b, g, r, a], axis=-1)


def save(graph, path):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)], producer_name="corvane-tests")
    model.ir_version = 7
    onnx.checker.check_model(model)
    data = model.SerializeToString()
    path.write_bytes(data)
    return data


def encipher(data):
    padded = data + bytes((-len(data)) % 16)
    encryptor = Cipher(algorithms.AES(TEST_KEY), modes.CBC(TEST_IV)).encryptor()
    return encryptor.update(padded) + encryptor.finalize()


def mismatch(size=32):
    rng = np.random.default_rng(7)
    inits = [numpy_helper.from_array(rng.standard_normal((5, 3)).astype(np.float32), "wc"),
             numpy_helper.from_array(np.zeros(5, dtype=np.float32), "bc"),
             numpy_helper.from_array(rng.standard_normal((16, 3)).astype(np.float32), "wb"),
             numpy_helper.from_array(np.zeros(16, dtype=np.float32), "bb")]
    nodes = [helper.make_node("GlobalAveragePool", ["input"], ["pooled"]),
             helper.make_node("Flatten", ["pooled"], ["features"]),
             helper.make_node("Gemm", ["features", "wc", "bc"], ["confidence"], transB=1),
             helper.make_node("Gemm", ["features", "wb", "bb"], ["coordinates"], transB=1)]
    return helper.make_graph(
        nodes, "mismatch", [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, size, size])],
        [helper.make_tensor_value_info("confidence", TensorProto.FLOAT, [1, 5]),
         helper.make_tensor_value_info("coordinates", TensorProto.FLOAT, [1, 16])], inits)


def main(folder):
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for size in (64, 320):
        graph, params = detector(size, np.random.default_rng(1))
        data = save(graph, folder / f"detector_{size}.onnx")
        (folder / f"detector_{size}.model").write_bytes(encipher(data))
        image = test_image(size)
        (folder / f"detector_{size}_input.bgra").write_bytes(image.tobytes())
        rgb = image[:, :, [2, 1, 0]].astype(np.float64).transpose(2, 0, 1)[None] / 255.0
        rows = reference(params, rgb)
        with open(folder / f"detector_{size}_reference.txt", "w") as out:
            for row in rows:
                out.write(" ".join(f"{value:.9g}" for value in row) + "\n")
    save(mismatch(), folder / "mismatch.onnx")
    # The same small graph declaring inputs at and beyond the largest side the detector can use.
    for size in (1024, 1025, 20000, 65536):
        save(mismatch(size), folder / f"input_{size}.onnx")


if __name__ == "__main__":
    main(sys.argv[1])
