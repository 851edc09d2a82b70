// The picture: each presented frame's pixels go straight onto the page's canvas (Module.canvas),
// drawn at the picture's own size; the page's style scales it by whole numbers, nearest neighbour.
// Module.zqFramePresented(), when the page defines it, hears of every frame.
mergeInto(LibraryManager.library, {
  $ZqCanvas: {
    context: null,
    image: null,
  },

  zqCanvasPresent__deps: ['$ZqCanvas'],
  zqCanvasPresent: function(rgba, width, height) {
    var canvas = Module['canvas'];
    if (!canvas) return;
    if (!ZqCanvas.context) ZqCanvas.context = canvas.getContext('2d', {alpha: false});
    var context = ZqCanvas.context;
    if (!rgba) {
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
      return;
    }
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    if (!ZqCanvas.image || ZqCanvas.image.width !== width || ZqCanvas.image.height !== height) {
      ZqCanvas.image = context.createImageData(width, height);
    }
    ZqCanvas.image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    context.putImageData(ZqCanvas.image, 0, 0);
    if (Module['zqFramePresented']) Module['zqFramePresented']();
  },
});
