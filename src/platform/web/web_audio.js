// Sound through Web Audio. Each sound's compressed file is fetched as soon as the game loads it
// and decoded once, by the browser, when the audio context exists. Browsers let a page make sound
// only after a gesture, so the context is made on the first key or click; before that nothing
// plays and nothing complains. A play of a sound that has not arrived (or never will: a missing
// or damaged file, or one whose server went quiet for Module.zqSoundQuietMs) is silent, as a
// sound without a device is on the desktop.
mergeInto(LibraryManager.library, {
  $ZqAudio: {
    context: null,
    sounds: [],  // {bytes: ArrayBuffer until decoded, buffer: AudioBuffer, voices: [], next}
    listening: false,
    muted: false,     // the page's choice (Module.zqSetMuted)
    skipping: false,  // passes run without being shown (zqAudioSilence)
    unheard: false,   // passes run ahead of a watched run's viewer (zqAudioUnheard)

    listen: function() {
      if (ZqAudio.listening || typeof window === 'undefined') return;
      ZqAudio.listening = true;
      // Only the player's own keys and clicks unlock sound, not a script's events.
      var start = function(event) {
        if (event.isTrusted) ZqAudio.start();
      };
      ['keydown', 'mousedown', 'pointerdown', 'touchend'].forEach(function(type) {
        window.addEventListener(type, start, true);
      });
      Module['zqSetMuted'] = function(muted) {
        ZqAudio.muted = !!muted;
        if (muted) ZqAudio.stopAll();
      };
      Module['audioState'] = function() {
        return ZqAudio.context ? ZqAudio.context.state : 'none';
      };
    },

    start: function() {
      var AudioContextType = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextType) return;
      if (!ZqAudio.context) {
        try {
          ZqAudio.context = new AudioContextType();
        } catch (e) {
          console.warn('zq: no sound: ' + e);
          return;
        }
        ZqAudio.sounds.forEach(ZqAudio.decode);
      }
      if (ZqAudio.context.state === 'suspended') ZqAudio.context.resume().catch(function() {});
    },

    decode: function(sound) {
      if (!sound || !sound.bytes || !ZqAudio.context) return;
      var bytes = sound.bytes;
      sound.bytes = null;
      ZqAudio.context.decodeAudioData(bytes).then(function(buffer) {
        sound.buffer = buffer;
      }, function() {
        console.warn('zq: cannot decode the sound ' + sound.url);
      });
    },

    stopAll: function() {
      ZqAudio.sounds.forEach(function(sound) {
        for (var i = 0; i < sound.voices.length; ++i) ZqAudio.stopVoice(sound, i);
      });
    },

    stopVoice: function(sound, index) {
      var voice = sound.voices[index];
      sound.voices[index] = null;
      if (voice) {
        try { voice.stop(); } catch (e) {}
        voice.disconnect();
      }
    },
  },

  zqAudioLoad__deps: ['$ZqAudio', '$ZqFetch'],
  zqAudioLoad: function(urlPointer, voices) {
    ZqAudio.listen();
    var sound = {url: UTF8ToString(urlPointer), bytes: null, buffer: null,
                 voices: new Array(Math.max(1, voices)).fill(null), next: 0};
    var id = ZqAudio.sounds.length;
    ZqAudio.sounds.push(sound);
    // The site may name its files by their contents (Module.zqLocate maps a path to its name).
    var located = Module['zqLocate'] ? Module['zqLocate'](sound.url) : sound.url;
    ZqFetch.bytes(located, Module['zqSoundQuietMs'], null).then(function(bytes) {
      sound.bytes = bytes;
      ZqAudio.decode(sound);
    }).catch(function(e) {
      console.warn('zq: the sound ' + sound.url + ' did not arrive: ' + e.message);
    });
    return id;
  },

  // Takes the next voice in turn; a voice still sounding there is cut, as on the desktop.
  zqAudioPlay__deps: ['$ZqAudio'],
  zqAudioPlay: function(id, loop) {
    var sound = ZqAudio.sounds[id];
    var context = ZqAudio.context;
    if (!sound || !sound.buffer || !context || context.state !== 'running') return;
    if (ZqAudio.muted || ZqAudio.skipping || ZqAudio.unheard) return;
    var index = sound.next;
    sound.next = (sound.next + 1) % sound.voices.length;
    ZqAudio.stopVoice(sound, index);
    var source = context.createBufferSource();
    source.buffer = sound.buffer;
    // The whole buffer repeats sample for sample: the music's seam is in the file itself.
    source.loop = !!loop;
    source.connect(context.destination);
    source.onended = function() {
      if (sound.voices[index] === source) sound.voices[index] = null;
    };
    sound.voices[index] = source;
    source.start();
  },

  zqAudioStop__deps: ['$ZqAudio'],
  zqAudioStop: function(id) {
    var sound = ZqAudio.sounds[id];
    if (!sound || ZqAudio.unheard) return;
    for (var i = 0; i < sound.voices.length; ++i) ZqAudio.stopVoice(sound, i);
  },

  // Silence while a watched run goes faster than play (the page's choice) or while passes are
  // skipped over without being shown (a seek): what was sounding stops, and nothing new starts.
  zqAudioUnheard__deps: ['$ZqAudio'],
  zqAudioUnheard: function(unheard) { ZqAudio.unheard = !!unheard; },

  zqAudioSilence__deps: ['$ZqAudio'],
  zqAudioSilence: function(skipping) {
    ZqAudio.skipping = !!skipping;
    if (skipping) ZqAudio.stopAll();
  },

  zqAudioReleaseAll__deps: ['$ZqAudio'],
  zqAudioReleaseAll: function() {
    ZqAudio.sounds.forEach(function(sound) {
      for (var i = 0; i < sound.voices.length; ++i) ZqAudio.stopVoice(sound, i);
    });
    ZqAudio.sounds = [];
  },
});
