// The log store's texts: what the page shows for the logs.

// Every text the page shows for the logs.
export const TEXTS = {
  loading: '기록 저장소를 준비하고 있습니다.',
  kept: '게임 기록은 이 브라우저에 저장됩니다.',
  // The store answers late: the game starts, and its rows wait for it.
  stillReading: '지난 게임 기록을 아직 읽고 있습니다. 지금 하는 게임도 기록됩니다.',
  notKept: '이 브라우저에는 게임 기록을 저장할 수 없습니다. 기록은 이 창을 닫으면 사라지니, ' +
    '게임을 마치면 ‘보관 파일 받기’로 모든 기록을 받아 두세요.',
  mayBeDeleted: '이 브라우저는 저장 공간이 모자라거나 오래 쓰지 않으면 게임 기록을 지울 수 있습니다. ' +
    '‘보관 파일 받기’로 모든 기록을 받아 두면 기록을 지킬 수 있습니다.',
  notWritten: '게임 기록을 이 브라우저에 저장하지 못했습니다. 창을 닫기 전에 ‘보관 파일 받기’로 모든 기록을 ' +
    '받아 두세요.',
  // Rows that the store refused wait in this page (and in localStorage).
  waiting: (games, answers) => `이 브라우저에 아직 저장하지 못한 기록이 있습니다: ${
    [games ? `지난 게임 ${games}판` : '', answers ? `답한 ${answers}문제` : ''].filter((part) => part).join('과 ')
  }. 지난 기록과 받는 파일에는 들어 있습니다. 창을 닫기 전에 ‘보관 파일 받기’로 모든 기록을 받아 ` +
    '두세요.',
  // A downloaded file's name: "보랄미-", the player's label and "-" (none for
  // the unnamed player), what it holds, "-" and the date.
  downloads: [
    { name: '기록', empty: '아직 내려받을 기록이 없습니다. 게임을 한 판 마치면 기록이 생깁니다.' },
    { name: '문제기록', empty: '아직 내려받을 문제 기록이 없습니다. 게임에서 답을 하나 고르면 기록이 생깁니다.' },
  ],
  filePrefix: '보랄미',
  downloaded: (name) => `내려받았습니다: ${name}`,
  downloadedWaiting: (name, rows) => `내려받았습니다: ${name}. 이 파일의 기록 가운데 ${rows}줄은 아직 이 브라우저에 ` +
    '저장하지 못한 것입니다.',
  backupName: '기록모음',
  backupEmpty: '아직 내려받을 기록이 없습니다. 게임에서 답을 하나 고르면 기록이 생깁니다.',
  // What loading a backup did: a sentence for each player added and each one whose rows grew.
  loaded: (sentences) => `기록을 불러왔습니다. ${sentences.join(' ')}`,
  addedPlayer: (name) => `${name} 님을 이 기기의 사람으로 더했습니다.`,
  addedTo: (whose, games, answers) => `${whose}에 지난 게임 ${games}판과 답한 ${answers}문제를 더했습니다.`,
  playerRecords: (name) => `${name} 님의 기록`,
  unnamedRecords: '이름 없이 한 기록',
  unlistedRecords: '목록에서 뺀 사람의 기록',
  // Questions before rows go to a player: {title, body, choices}.
  askUnowned: (whose) => ({
    title: `이 파일의 기록을 ${whose}에 더할까요?`,
    body: '이 파일에는 누구의 기록인지 적혀 있지 않습니다.',
    choices: [{ value: 'add', label: '더하기' }, { value: 'cancel', label: '불러오지 않기' }],
  }),
  askSame: (theirs, ours) => {
    const who = (p) => (p.code ? `${p.name}(${p.code})` : p.name);
    return {
      title: `이 파일의 ${who(theirs)} 님과 이 기기의 ${who(ours)} 님이 같은 분인가요?`,
      body: `같은 분이면 이 파일의 기록을 ${ours.name} 님의 기록에 더합니다. 다른 분이면 ${theirs.name} 님을 ` +
        '새 사람으로 더합니다.',
      choices: [{ value: 'same', label: '같은 분입니다' }, { value: 'new', label: '다른 분입니다' },
        { value: 'cancel', label: '불러오지 않기' }],
    };
  },
  notLoaded: '파일을 불러오지 않았습니다. 기록은 바뀌지 않았습니다.',
  // A row the game cannot write: whose log (the file's names), which log, its number there.
  notGameRow: (whose, log, n) => `이 파일의 ${whose}${log} ${n}번째 줄은 이 게임이 남기는 기록과 달라 ` +
    '파일을 불러오지 않았습니다. 기록은 바뀌지 않았습니다.',
  playerWhose: (name) => `${name} 님의 `,
  unnamedWhose: '이름 없이 한 ',
  unlistedWhose: '목록에서 뺀 사람의 ',
  logNames: ['게임별 기록', '문제별 기록'],
  nothingNew: '불러온 파일의 기록은 모두 이미 있습니다. 기록은 바뀌지 않았습니다.',
  notBackup: '이 파일은 보랄미 기록 파일이 아닙니다. 기록은 바뀌지 않았습니다.',
  damaged: '이 파일은 손상되어 불러올 수 없습니다. 기록은 바뀌지 않았습니다.',
  otherColumns: '이 파일의 기록은 이 게임의 기록과 형식이 달라 불러올 수 없습니다. 기록은 바뀌지 않았습니다.',
  cannotLoad: '이 브라우저에는 기록을 저장할 수 없어 파일을 불러오지 못했습니다.',
  unreadable: '파일을 읽지 못했습니다. 기록은 바뀌지 않았습니다.',
};
